// A whole machine of fakes, with the Services record over it:
//
//   platform::testing::FakePlatform pc;
//   pc.keyboard.type("Q");
//   run_something(pc.os);
//
// The waiter moves the fake clock on by each timeout, so waits cost no real
// time. A program that waits for input that never comes would wait forever;
// after a day of fake time the waiter ends it with STALLED instead.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "platform/services.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/fake_display.h"
#include "platform/testing/fake_files.h"
#include "platform/testing/fake_keyboard.h"
#include "platform/testing/fake_line.h"
#include "platform/testing/scripted_random.h"

namespace platform::testing {

constexpr std::uint16_t STALLED = 0xDEAD;

// A screen row as text (1-based), without its trailing blanks.
inline std::string trimmed_row(const TextScreen& screen, int y) {
    std::string r;
    for (int x = 1; x <= TextScreen::COLS; ++x) r.push_back(static_cast<char>(screen.at(x, y).ch));
    r.erase(r.find_last_not_of(' ') + 1);
    return r;
}

struct FakeWaiter final : Waiter {
    FakeClock& clock;
    int calls = 0;
    int blocking_calls = 0;
    int last_timeout_ms = 0;        // as asked for, NO_LIMIT included
    std::int64_t waited_ms = 0;
    std::int64_t limit_ms = 24LL * 3600 * 1000;
    static constexpr int NO_LIMIT_STANDS_FOR_MS = 60 * 1000;

    // What the next wait or look of any length finds (a signal the real
    // waiter would act on, the end of the caller's input); run once.
    std::function<void()> at_next_look;

    explicit FakeWaiter(FakeClock& c) : clock(c) {}
    void wait_input(int timeout_ms) override {
        ++calls;
        last_timeout_ms = timeout_ms;
        if (at_next_look) std::exchange(at_next_look, nullptr)();
        // A wait without a limit lasts until input comes; here it stands for
        // a minute of fake time, so a test waiting for nothing still stalls.
        if (timeout_ms == NO_LIMIT) timeout_ms = NO_LIMIT_STANDS_FOR_MS;
        if (timeout_ms > 0) {
            ++blocking_calls;
            clock.advance(timeout_ms);
            waited_ms += timeout_ms;
            clock.arrive();
            if (waited_ms > limit_ms) halt(STALLED);
        }
    }
};

struct FakePlatform {
    FakeFiles files;
    FakeClock clock;
    ScriptedRandom random;
    FakeKeyboard keyboard;
    FakeLine line;
    FakeWaiter waiter{clock};
    FakeDisplay display;
    Services os{files, clock, random, keyboard, line, waiter, display, {}, {}};

    // A screen row as text (1-based), trailing blanks kept.
    std::string row(int y) const {
        std::string out;
        for (int x = 1; x <= TextScreen::COLS; ++x)
            out.push_back(static_cast<char>(os.screen.at(x, y).ch));
        return out;
    }
    // A screen row without its trailing blanks.
    std::string row_trimmed(int y) const { return trimmed_row(os.screen, y); }
    // Runs what at the next time the program waits (see FakeClock::later).
    void later(std::function<void()> what) { clock.later(std::move(what)); }
};

}  // namespace platform::testing
