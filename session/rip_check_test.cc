// The RIP check at start-up.
#include "session/startup.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "session/testing/session_rig.h"

namespace session {
namespace {

using testing::SessionRig;

// left counts the caller's bytes still unread: 19 characters give 14 taken, one thrown away and 4
// left; a 15-character answer with noise first is not RIP, so nothing is thrown away and 1 is
// left.
TEST(RipCheck, AnswersThatAreAndAreNotRip) {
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
        // The answer arrives only after the query has been sent and the door is waiting.
        r.pc.later([&] { r.pc.line.send_from_caller(c.answer); });
        bool rip = false;
        r.run([&] { rip = rip_check(r.con); });
        EXPECT_EQ(c.rip, rip);
        EXPECT_EQ(c.left, r.caller_bytes_left().size());
        // Any answer, even a lone key, marks that a key came from the caller.
        EXPECT_TRUE(r.con.door.key_from_remote);
    }
}

TEST(RipCheck, LocalSessionIsNeverAsked) {
    SessionRig r;
    r.con.door.local_mode = true;
    EXPECT_FALSE(rip_check(r.con));
    EXPECT_EQ("", r.sent());
    EXPECT_EQ("", r.row(2));
    // A local session sends nothing, writes no row and never sleeps.
    EXPECT_EQ(0, r.pc.clock.slept_ms);
}

TEST(RipCheck, CarrierLossDuringTheWaitEndsTheProgram) {
    SessionRig r;
    r.open_line();
    r.pc.later([&] { r.pc.line.up = false; });
    // Carrier loss ends the program through the exit path with code 0 and no run-time error, soon
    // after the first 222 ms wait.
    platform::ProgramEnd end = r.run([&] { rip_check(r.con); });
    EXPECT_EQ(0, end.code);
    EXPECT_FALSE(end.runtime_error);
    EXPECT_EQ("Carrier Dropped, returning to BBS.", r.pc.display.plain_lines[1]);
    EXPECT_LT(r.pc.clock.slept_ms, 300);
}

}  // namespace
}  // namespace session
