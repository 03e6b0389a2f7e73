// The clock over clock_gettime, localtime_r and nanosleep; see linux_clock.h.
#include "platform/linux_clock.h"

#include <poll.h>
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

bool cut_short_by_signal() {
    const SignalEvents ev = signals_pending();
    return ev.end || ev.hangup;
}

std::int64_t monotonic_ns() {
    struct timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

timespec span(std::int64_t ns) {
    return {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

// A pause that only a hang-up or an end signal cuts short: the waiter acts
// on it at the next wait, so the door ends within a second of it.
void sleep_plain(std::int64_t ns) {
    if (ns <= 0) return;
    struct timespec left = span(ns);
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
        if (cut_short_by_signal()) return;
    }
}

constexpr short HANG_UP_EVENTS = POLLHUP | POLLRDHUP | POLLERR | POLLNVAL;

// A pause in a remote session while the line holds nothing unread: blocks
// on the caller's input, so that a hang-up there (end of file, a closed
// socket or pseudo-terminal) ends the pause, and the next carrier check
// finds the caller gone. Bytes that come first are brought in with one
// read, as a wait brings them (the emulated port is never handed more at
// once than a wait hands it), and the rest of the pause is slept plain:
// the caller's end of input lies behind them.
void sleep_watching_line(LinuxLine& line, std::int64_t ns) {
    const std::int64_t until = monotonic_ns() + ns;
    for (;;) {
        const std::int64_t left = until - monotonic_ns();
        if (left <= 0) return;
        const struct timespec wait = span(left);
        struct pollfd p{line.in_fd, POLLIN | POLLRDHUP, 0};
        const int n = ::ppoll(&p, 1, &wait, nullptr);
        if (n < 0) {
            if (errno != EINTR || cut_short_by_signal()) return;
            continue;
        }
        if (n == 0) continue;
        line.pump(p.revents);
        if ((p.revents & HANG_UP_EVENTS) || !line.watching()) return;
        sleep_plain(until - monotonic_ns());
        return;
    }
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
    const std::int64_t ns = static_cast<std::int64_t>(ms) * 1000000;
    if (line && line->watching() && line->available() == 0)
        sleep_watching_line(*line, ns);
    else
        sleep_plain(ns);
}

}  // namespace platform
