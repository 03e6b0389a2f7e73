// The start-up report of the multitasker and the serial driver.
#include "session/startup.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "session/testing/session_rig.h"

namespace session {
namespace {

using testing::SessionRig;

// Types 0 and 7 both reach the switch's default, so any type outside 1 to 6 is reported as no
// multiplexer.
TEST(Environment, ReportLineForEachType) {
    const struct { std::uint8_t type; const char* line; } cases[] = {
        {0, "No Multiplexer Detected"},       {1, "DESQview Detected"},
        {2, "Windows 3.xx Detected"},         {3, "OS/2 Detected"},
        {4, "Win/NT Detected"},               {5, "Dos 5.0 with Network Detected"},
        {6, "Dos 5.0+ Detected"},             {7, "No Multiplexer Detected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // A fresh rig for each case means the single release counted below belongs to this one
        // call.
        SessionRig r;
        r.con.door.local_mode = true;
        r.con.env.multitasker_type = c.type;
        show_environment(r.con, "FOSSIL rev 5", true);
        EXPECT_EQ(c.line, r.row(1));
        EXPECT_EQ("FOSSIL rev 5", r.row(2));
        // Foreground 10 is set just before the driver line, which gives attribute 0x0A on row 2.
        // The restore to 7 on 0 comes only after that line is written.
        EXPECT_EQ(0x0A, r.os.screen.at(1, 2).attr);   // light green on black
        EXPECT_EQ(1, r.pc.waiter.calls);
    }
}

}  // namespace
}  // namespace session
