// The PC clock on Linux: local date and time, the BIOS tick count derived
// from the time of day, a monotonic reading and real sleeps.
#pragma once

#include "platform/clock.h"

namespace platform {

struct LinuxClock final : Clock {
    DosDate today() override;
    DosTime time_of_day() override;
    // Ticks since local midnight: 1,573,040 per day, as the BIOS counts.
    std::uint32_t bios_ticks() override;
    std::int64_t monotonic_ms() override;
    void sleep_ms(int ms) override;
};

}  // namespace platform
