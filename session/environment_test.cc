// The environment report, the RIP check and the bursts of time-slice
// releases.
#include "session/environment.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "session/testing/session_rig.h"

namespace session {
namespace {

using testing::SessionRig;

TEST(Environment, LinuxIsNoMultitasker) {
    Environment env;
    // Both fields start set, so the checks below show that the detectors overwrite them rather
    // than leaving the defaults in place.
    env.multitasker_type = 9;
    env.desqview_present = true;
    detect_multitasker(env);
    desqview_check(env);
    EXPECT_EQ(0, env.multitasker_type);
    EXPECT_FALSE(env.desqview_present);
}

TEST(Environment, ReportLineForEachType) {
    const struct { std::uint8_t type; const char* line; } cases[] = {
        {0, "No Multiplexer Detected"},       {1, "DESQview Detected"},
        {2, "Windows 3.xx Detected"},         {3, "OS/2 Detected"},
        {4, "Win/NT Detected"},               {5, "Dos 5.0 with Network Detected"},
        {6, "Dos 5.0+ Detected"},             {7, "No Multiplexer Detected"},
    };
    // The table is the same as in the report test: 7 falls to the default line, and one time-slice
    // release ends each report.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        SessionRig r;
        r.con.door.local_mode = true;
        r.con.env.multitasker_type = c.type;
        show_environment(r.con, "FOSSIL rev 5", true);
        EXPECT_EQ(c.line, r.row(1));
        EXPECT_EQ("FOSSIL rev 5", r.row(2));
        EXPECT_EQ(0x0A, r.os.screen.at(1, 2).attr);   // light green on black
        EXPECT_EQ(1, r.pc.waiter.calls);
    }
}

TEST(Environment, ReleasesComeInBurstsThatDoNotBlock) {
    // The test expects seven releases for each unit asked for. For 10000 that is 70000, and the
    // expected 4464 is 70000 less 65536.
    const struct { std::uint16_t n; int releases; } cases[] = {{1, 7}, {1000, 7000}, {10000, 4464}};
    for (const auto& c : cases) {
        SessionRig r;
        release_time_slices(r.con, c.n);
        EXPECT_EQ(c.releases, r.pc.waiter.calls) << c.n;
        // None of the releases in a burst may block.
        EXPECT_EQ(0, r.pc.waiter.blocking_calls);
    }
}

TEST(RipCheck, AnswersThatAreAndAreNotRip) {
    // RIPSCRIP015400 is fourteen characters. From the 19-character answer, fourteen are taken, one
    // is discarded and four are left. A leading noise byte shifts the text, so fourteen are taken
    // and one is left.
    const struct { const char* name; const char* answer; bool rip; std::size_t left; } cases[] = {
        {"a RIP terminal", "RIPSCRIP015400", true, 0},
        {"more than 14 characters: the rest waits, one is thrown away", "RIPSCRIP01540012345", true, 4},
        {"line noise first: fourteen taken, none thrown away", "\x7fRIPSCRIP015400", false, 1},
        {"a key typed during the wait is lost", "Q", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionRig r;
        r.open_line();
        // The answer arrives during rip_check's first sleep, as a terminal's reply would while it
        // waits.
        r.clock.at_next_sleep = [&] { r.pc.line.send_from_caller(c.answer); };
        bool rip = false;
        r.run([&] { rip = rip_check(r.con); });
        EXPECT_EQ(c.rip, rip);
        EXPECT_EQ(c.left, r.caller_bytes_left().size());
        // Every case, the lost key included, ends with door.key_from_remote set.
        EXPECT_TRUE(r.con.door.key_from_remote);
    }
}

TEST(RipCheck, LocalSessionIsNeverAsked) {
    SessionRig r;
    r.con.door.local_mode = true;
    // A local session is answered false with nothing sent, nothing shown and no wait.
    EXPECT_FALSE(rip_check(r.con));
    EXPECT_EQ("", r.sent());
    EXPECT_EQ("", r.row(2));
    EXPECT_EQ(0, r.pc.clock.slept_ms);
}

TEST(RipCheck, CarrierLossDuringTheWaitEndsTheProgram) {
    SessionRig r;
    r.open_line();
    // Dropping the line inside the wait must end the program as a normal exit, code 0 and no
    // run-time error, after less than 300 ms of sleep.
    r.clock.at_next_sleep = [&] { r.pc.line.up = false; };
    platform::ProgramEnd end = r.run([&] { rip_check(r.con); });
    EXPECT_EQ(0, end.code);
    EXPECT_FALSE(end.runtime_error);
    EXPECT_EQ("Carrier Dropped, returning to BBS.", r.pc.display.plain_lines[1]);
    EXPECT_LT(r.pc.clock.slept_ms, 300);
}

}  // namespace
}  // namespace session
