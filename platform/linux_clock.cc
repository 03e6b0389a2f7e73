// The clock over clock_gettime, localtime_r and nanosleep; see linux_clock.h.
#include "platform/linux_clock.h"

#include <time.h>

#include <cerrno>

#include "platform/linux_signals.h"

namespace platform {

namespace {

constexpr std::int64_t TICKS_PER_DAY = 1573040;
constexpr std::int64_t MS_PER_DAY = 86400000;

struct LocalNow {
    struct tm tm;
    long ms;
};

LocalNow local_now() {
    struct timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    LocalNow now{};
    ::localtime_r(&ts.tv_sec, &now.tm);
    now.ms = ts.tv_nsec / 1000000;
    return now;
}

}  // namespace

DosDate LinuxClock::today() {
    LocalNow now = local_now();
    DosDate d;
    d.year = static_cast<std::uint16_t>(now.tm.tm_year + 1900);
    d.month = static_cast<std::uint8_t>(now.tm.tm_mon + 1);
    d.day = static_cast<std::uint8_t>(now.tm.tm_mday);
    d.day_of_week = static_cast<std::uint8_t>(now.tm.tm_wday);
    return d;
}

DosTime LinuxClock::time_of_day() {
    LocalNow now = local_now();
    DosTime t;
    t.hour = static_cast<std::uint8_t>(now.tm.tm_hour);
    t.minute = static_cast<std::uint8_t>(now.tm.tm_min);
    t.second = static_cast<std::uint8_t>(now.tm.tm_sec > 59 ? 59 : now.tm.tm_sec);
    t.hundredths = static_cast<std::uint8_t>(now.ms / 10);
    return t;
}

std::uint32_t LinuxClock::bios_ticks() {
    LocalNow now = local_now();
    std::int64_t ms = ((now.tm.tm_hour * 60LL + now.tm.tm_min) * 60 + now.tm.tm_sec) * 1000 + now.ms;
    if (ms >= MS_PER_DAY) ms = MS_PER_DAY - 1;   // a leap second
    return static_cast<std::uint32_t>(ms * TICKS_PER_DAY / MS_PER_DAY);
}

std::int64_t LinuxClock::monotonic_ms() {
    struct timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void LinuxClock::sleep_ms(int ms) {
    if (ms <= 0) return;
    struct timespec left{ms / 1000, (ms % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
        // A hang-up or an end signal cuts a pause short: the waiter acts on
        // it at the next wait, so the door ends within a second of it.
        const SignalEvents ev = signals_pending();
        if (ev.end || ev.hangup) return;
    }
}

}  // namespace platform
