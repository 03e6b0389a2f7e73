// Key input and the prompts: the local key table, the swallowed control
// keys, carrier and idling in the wait, and what each prompt sends, shows
// and returns.
#include <string>

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/testing/console_fixture.h"
#include "platform/keyboard.h"
#include "platform/testing/fake_sysop_endpoint.h"

namespace console {
namespace {

using testing::ConsoleFixture;

TEST(ReadKey, LocalExtendedKeys) {
    const struct { const char* name; std::uint8_t scan; std::uint8_t key; } cases[] = {
        {"Home", platform::SCAN_HOME, 23}, {"Up", platform::SCAN_UP, 5},
        {"PgUp", platform::SCAN_PGUP, 18}, {"Left", platform::SCAN_LEFT, 19},
        {"Right", platform::SCAN_RIGHT, 4}, {"End", platform::SCAN_END, 16},
        {"Down", platform::SCAN_DOWN, 24}, {"PgDn", platform::SCAN_PGDN, 3},
        {"Ins", platform::SCAN_INS, 22}, {"Del", platform::SCAN_DEL, 7},
        // Keys that give 0 do nothing: the wait goes on to the next key.
        {"F3", platform::SCAN_F3, 'x'}, {"F4", platform::SCAN_F4, 'x'},
        {"F5", platform::SCAN_F5, 'x'}, {"F6", platform::SCAN_F6, 'x'},
        {"F9", platform::SCAN_F9, 'x'}, {"Alt-X", 0x2D, 'x'},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        ConsoleFixture f;
        f.sysop_presses(tc.scan);
        f.sysop_types("x");
        EXPECT_EQ(tc.key, read_key(f.con));
        EXPECT_FALSE(f.con.door.key_from_remote);
    }
}

TEST(ReadKey, SwallowsCtrlAAndCtrlNFromEitherSide) {
    ConsoleFixture f;
    f.caller_types("\x01\x0e" "A");
    EXPECT_EQ('A', read_key(f.con));
    EXPECT_TRUE(f.con.door.key_from_remote);
    f.sysop_types("\x0e\x01" "B");
    EXPECT_EQ('B', read_key(f.con));
    EXPECT_FALSE(f.con.door.key_from_remote);
}

TEST(ReadKey, CallerBytesComeUntranslated) {
    ConsoleFixture f;
    f.caller_types("\x1b[A");
    EXPECT_EQ(27, read_key(f.con));
    EXPECT_EQ('[', read_key(f.con));
    EXPECT_EQ('A', read_key(f.con));
}

TEST(WaitKey, KeysFromBothSidesAtOnceAreBothKept) {
    ConsoleFixture f;
    f.caller_types("c");
    f.sysop_types("s");
    EXPECT_EQ('s', read_key(f.con));
    EXPECT_FALSE(f.con.door.key_from_remote);
    EXPECT_EQ('c', read_key(f.con));
    EXPECT_TRUE(f.con.door.key_from_remote);
}

TEST(WaitKey, CarrierLossEndsTheWait) {
    ConsoleFixture f;
    f.later([&] { f.pc.line.up = false; });
    ASSERT_TRUE(f.ends_program([&] { read_key(f.con); }));
    EXPECT_EQ(0, f.last_end.code);
    EXPECT_EQ("Carrier Dropped, returning to BBS.", f.row(2));
}

// Keys typed ahead at a scene that redraws for each of them: a hang-up (a
// remote call's lost carrier, as the waiter reports SIGHUP or the end of
// the caller's input) or SIGTERM (the waiter's end, which the door wires
// to the lost carrier) that arrives meanwhile ends the call before the
// next key is taken, not once every queued key has been served.
TEST(WaitKey, AHangUpBehindKeysTypedAheadEndsTheCallBeforeTheNextKey) {
    const struct {
        const char* name;
        bool local;
        bool terminate;         // SIGTERM; otherwise a hang-up
    } cases[] = {
        {"remote, hang-up", false, false},
        {"remote, SIGTERM", false, true},
        {"local, SIGTERM", true, true},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        ConsoleFixture f(tc.local);
        if (tc.local) f.sysop_types("abcdefgh");
        else f.caller_types("abcdefgh");
        std::string taken;
        ASSERT_TRUE(f.ends_program([&] {
            for (;;) {
                taken.push_back(static_cast<char>(read_key(f.con)));
                // The signal arrives while the first key is being served.
                if (taken.size() == 1)
                    f.pc.waiter.at_next_look = [&] {
                        if (tc.terminate) carrier_lost(f.con);
                        f.pc.line.up = false;
                    };
            }
        }));
        EXPECT_EQ("a", taken);
        EXPECT_EQ(0, f.last_end.code);
    }
}

TEST(WaitKey, LocalCallNeverTouchesThePort) {
    ConsoleFixture f(true);
    f.pc.line.up = false;
    f.caller_types("c");
    f.later([&] { f.sysop_types("k"); });
    EXPECT_EQ('k', read_key(f.con));
    EXPECT_EQ(1u, f.pc.line.incoming.size());
    EXPECT_EQ("", f.sent());
    EXPECT_FALSE(key_waiting(f.con));
}

// A key wait with nothing coming, on a screen someone sees (the local
// console, or a remote call a sysop console watches), wakes once a second:
// the release blocks until just past the clock's next second, and as
// nothing came the wait goes straight on to the status refresh (the looks
// and passes in between would find nothing); the status clock ticks every
// second, one poll a second.
TEST(WaitKey, IdlesAndKeepsTheStatusClockGoingWhereItIsSeen) {
    for (bool local : {true, false}) {
        SCOPED_TRACE(local ? "local" : "remote, watched");
        ConsoleFixture f(local);
        platform::testing::FakeSysopEndpoint ep;
        if (!local) {
            f.os.sysop = &ep;
            ep.watcher = 1;
        }
        f.pc.waiter.limit_ms = 5000;
        platform::ProgramEnd end = f.run([&] { read_key(f.con); });
        EXPECT_EQ(platform::testing::STALLED, end.code);
        // Blocks end at 1.005, 2.010, 3.005, 4.010 and 5.005 s; the fifth
        // passes the waiter's limit before the next refresh.
        EXPECT_EQ(5, f.pc.waiter.blocking_calls);
        EXPECT_EQ(5, f.pc.waiter.calls);
        EXPECT_EQ(5005, f.pc.waiter.waited_ms);
        EXPECT_EQ("29:56", f.row(25).substr(73));
        if (!local) {
            EXPECT_EQ(5u, ep.of_type(1, platform::SysopType::SCREEN).size());
        }
    }
}

// A remote call nobody watches wakes once a minute, when the minutes left
// change: the time limit still ends the call at its minute.
TEST(WaitKey, UnwatchedRemoteWaitWakesOnlyWhenTheMinutesChange) {
    ConsoleFixture f;
    f.con.door.minutes_at_start = 3;
    platform::ProgramEnd end = f.run([&] { read_key(f.con); });
    EXPECT_EQ(0, end.code);
    // Blocks end at 1:00.005, 2:00.010 and 3:00.005; the refresh after the
    // third finds the time up.
    EXPECT_EQ(3, f.pc.waiter.blocking_calls);
    EXPECT_EQ(180005, f.pc.waiter.waited_ms);
}

// A sysop console attaching wakes the unwatched wait (the endpoint is
// polled); from then on the status row ticks each second for the sysop.
TEST(WaitKey, AnAttachingSysopMakesTheWaitTickEachSecond) {
    ConsoleFixture f;
    platform::testing::FakeSysopEndpoint ep;
    f.os.sysop = &ep;
    f.pc.later([&] { ep.hello(1, platform::SysopPurpose::ATTACH); });
    f.pc.waiter.limit_ms = 65000;
    platform::ProgramEnd end = f.run([&] { read_key(f.con); });
    EXPECT_EQ(platform::testing::STALLED, end.code);
    EXPECT_EQ(1, ep.watcher);
    // One block of a minute (the attach arriving at its end stands for
    // the wake-up), then blocks of a second each.
    EXPECT_EQ(1 + 5, f.pc.waiter.blocking_calls);
    EXPECT_EQ("28:56", f.row(25).substr(73));
}

// With the status line off nothing is refreshed and no time limit acts:
// the wait blocks until input comes, however long.
TEST(WaitKey, WithTheStatusLineOffTheWaitHasNoLimit) {
    for (bool local : {true, false}) {
        SCOPED_TRACE(local);
        ConsoleFixture f(local);
        f.con.door.status_line_on = false;
        f.pc.later([&] { f.sysop_types("k"); });
        EXPECT_EQ('k', read_key(f.con));
        EXPECT_EQ(1, f.pc.waiter.blocking_calls);
        EXPECT_EQ(platform::Waiter::NO_LIMIT, f.pc.waiter.last_timeout_ms);
    }
}

TEST(WaitKey, WithTheStatusLineOffNeitherDrawsNorEnforces) {
    ConsoleFixture f;
    f.con.door.status_line_on = false;
    f.con.door.minutes_at_start = 0;
    f.sysop_types("k");
    EXPECT_EQ('k', read_key(f.con));
    EXPECT_EQ("", f.row(25));
}

TEST(KeyWaiting, SeesEitherSide) {
    ConsoleFixture f;
    EXPECT_FALSE(key_waiting(f.con));
    f.caller_types("c");
    EXPECT_TRUE(key_waiting(f.con));
    f.pc.line.incoming.clear();
    f.sysop_types("s");
    EXPECT_TRUE(key_waiting(f.con));
}

constexpr char YES_NO_PROMPT[] =
    "  \x1b[1;32m[\x1b[35mY\x1b[32m/\x1b[0;35mn\x1b[1;32m] \x1b[0;36m";

TEST(AskYesNo, AnswersAndEchoes) {
    const struct { const char* keys; char answer; } cases[] = {
        {"\r", 'Y'}, {" ", 'Y'}, {"y", 'Y'}, {"n", 'N'}, {"N", 'N'},
        {"x\x03n", 'N'},           // rejected keys are not echoed
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.keys);
        ConsoleFixture f;
        f.caller_types(tc.keys);
        EXPECT_EQ(tc.answer, ask_yes_no(f.con));
        EXPECT_EQ(std::string(YES_NO_PROMPT) + tc.answer + "\r\n", f.sent());
        EXPECT_EQ(std::string("  [Y/n] ") + tc.answer, f.row(1));
        EXPECT_EQ(2, f.cursor_y());
    }
}

TEST(AskChoice, ShowsTheTimeAndTakesOnlyAcceptedKeys) {
    const struct { const char* keys; char answer; } cases[] = {
        {" ", 'S'}, {"\r", 'S'}, {"q", 'Q'}, {"z\x03v", 'V'}, {"L", 'L'},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.keys);
        ConsoleFixture f;
        f.caller_types(tc.keys);
        EXPECT_EQ(tc.answer, ask_choice(f.con, 's', "SLRVQ", "`0S`2earch"));
        EXPECT_EQ("", f.row(1));
        EXPECT_EQ(std::string("  [29:60] Your choice, Search?  [S] ") + tc.answer, f.row(2));
        std::string sent = f.sent();
        const std::string start =
            "\r\n  \x1b[32m[\x1b[1;37m29:60\x1b[0;32m] \x1b[1;37mYour choice, \x1b[31m";
        EXPECT_EQ(start, sent.substr(0, start.size()));
        EXPECT_EQ(std::string(1, tc.answer) + "\r\n", sent.substr(sent.size() - 3));
    }
}

TEST(AskChoice, TimeCountsDownAsThePromptIsShown) {
    ConsoleFixture f;
    f.pc.clock.advance(65 * 1000);
    f.caller_types("s");
    ask_choice(f.con, 's', "SQ", "Go");
    EXPECT_EQ("  [28:55] Your choice, Go?  [S] S", f.row(2));
}

TEST(MorePrompt, ShowsThePromptAndWaits) {
    ConsoleFixture f;
    f.later([&] { f.caller_types("x"); });
    more_prompt(f.con);
    EXPECT_EQ("\x1b[1;32m<\x1b[0;32mMoRE\x1b[1;32m>\x1b[0;32m\r\n", f.sent());
    EXPECT_EQ("<MoRE>", f.row(1));
    EXPECT_EQ(2, f.cursor_y());
    EXPECT_TRUE(f.pc.line.incoming.empty());
}

TEST(MorePrompt, AKeyTypedAheadSuppressesThePrompt) {
    for (bool from_caller : {true, false}) {
        SCOPED_TRACE(from_caller);
        ConsoleFixture f;
        if (from_caller)
            f.caller_types("x");
        else
            f.sysop_types("x");
        more_prompt(f.con);
        EXPECT_EQ("\r\n", f.sent());
        EXPECT_EQ("", f.row(1));
        EXPECT_TRUE(f.pc.line.incoming.empty());
        EXPECT_TRUE(f.pc.keyboard.keys.empty());
    }
}

}  // namespace
}  // namespace console
