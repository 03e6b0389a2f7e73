// A clock for tests: it stands still until a test (or a wait) moves it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

#include "platform/clock.h"

namespace platform::testing {

struct FakeClock final : Clock {
    // Local wall time in milliseconds since 1970-01-01 00:00:00.
    std::int64_t wall_ms = 0;
    // The monotonic reading; set back independently of the wall time.
    std::int64_t mono_ms = 1000000;
    std::int64_t slept_ms = 0;      // total of all waits
    // What happens while the program waits: each wait (a sleep here, or a
    // blocking wait for input in the fake waiter) runs the next arrival, so
    // a test can have a key come in the middle of a wait.
    std::deque<std::function<void()>> arrivals;

    void later(std::function<void()> what) { arrivals.push_back(std::move(what)); }
    void arrive() {
        if (arrivals.empty()) return;
        std::function<void()> next = std::move(arrivals.front());
        arrivals.pop_front();
        next();
    }

    FakeClock() { set(2026, 12, 12, 10, 0, 0); }

    void set(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
        wall_ms = (days_from_civil(year, month, day) * 86400LL + hour * 3600LL + minute * 60LL +
                   second) * 1000LL;
    }
    void advance(std::int64_t ms) { wall_ms += ms; mono_ms += ms; }

    DosDate today() override {
        std::int64_t days = floor_div(wall_ms, 86400000LL);
        int y, m, d;
        civil_from_days(days, y, m, d);
        DosDate out;
        out.year = static_cast<std::uint16_t>(y);
        out.month = static_cast<std::uint8_t>(m);
        out.day = static_cast<std::uint8_t>(d);
        out.day_of_week = static_cast<std::uint8_t>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
        return out;
    }
    DosTime time_of_day() override {
        std::int64_t ms = wall_ms - floor_div(wall_ms, 86400000LL) * 86400000LL;
        DosTime t;
        t.hour = static_cast<std::uint8_t>(ms / 3600000);
        t.minute = static_cast<std::uint8_t>(ms / 60000 % 60);
        t.second = static_cast<std::uint8_t>(ms / 1000 % 60);
        t.hundredths = static_cast<std::uint8_t>(ms / 10 % 100);
        return t;
    }
    std::uint32_t bios_ticks() override {
        std::int64_t ms = wall_ms - floor_div(wall_ms, 86400000LL) * 86400000LL;
        return static_cast<std::uint32_t>(ms * 1573040LL / 86400000LL);
    }
    std::int64_t monotonic_ms() override { return mono_ms; }
    void sleep_ms(int ms) override {
        if (ms > 0) { advance(ms); slept_ms += ms; }
        arrive();
    }

    static std::int64_t floor_div(std::int64_t a, std::int64_t b) {
        return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
    }
    static std::int64_t days_from_civil(int y, int m, int d) {
        y -= m <= 2;
        const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
        const unsigned yoe = static_cast<unsigned>(y - era * 400);
        const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
    }
    static void civil_from_days(std::int64_t z, int& y, int& m, int& d) {
        z += 719468;
        const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
        const unsigned doe = static_cast<unsigned>(z - era * 146097);
        const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const unsigned mp = (5 * doy + 2) / 153;
        d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
        m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
        y = static_cast<int>(yoe + era * 400 + (m <= 2));
    }
};

}  // namespace platform::testing
