// The PC clock: date, time of day, the BIOS timer ticks and waits.
#pragma once

#include <cstdint>

namespace platform {

struct DosDate {
    std::uint16_t year = 0;
    std::uint8_t month = 0;
    std::uint8_t day = 0;
    std::uint8_t day_of_week = 0;   // 0 = Sunday
};

struct DosTime {
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
    std::uint8_t hundredths = 0;
};

struct Clock {
    virtual ~Clock() = default;
    virtual DosDate today() = 0;
    virtual DosTime time_of_day() = 0;
    // The BIOS tick count: about 18.2 a second, from 0 at midnight.
    virtual std::uint32_t bios_ticks() = 0;
    // A reading that only goes forward, in milliseconds; for waits and
    // lock ages, so that midnight or a clock set back cannot stretch them.
    virtual std::int64_t monotonic_ms() = 0;
    // Waits ms milliseconds. Callers that have output pending use
    // platform::delay_ms (services.h), which hands it out first.
    virtual void sleep_ms(int ms) = 0;
};

}  // namespace platform
