// The door start-up as the sysop and the caller see it.
#include "session/startup.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "session/testing/session_rig.h"

namespace session {
namespace {

using testing::SessionRig;

std::vector<std::string> drop_with(int graphics, int speed) {
    auto lines = SessionRig::drop_lines();
    lines[1] = std::to_string(graphics);
    lines[6] = "averylongfirstnamethatgoesonandonandon";
    lines[7] = "o'Neil";
    lines[9] = std::to_string(speed);
    return lines;
}

TEST(DoorStartup, LocalSessionShowsOnlyTheEnvironment) {
    const struct { const char* name; const char* node; std::vector<std::string> rows; } cases[] = {
        {"no driver named", "", {"No Multiplexer Detected", "", ""}},
        // FOSSIL named but never asked in a local call: an empty driver line
        // and no warning.
        {"fossil named", "FOSSIL\r\n", {"No Multiplexer Detected", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionRig r;
        r.put_config();
        r.put_drop(drop_with(3, 0));
        r.put_node(c.node);
        r.pc.clock.set(2026, 12, 12, 21, 15, 42);
        std::vector<bool> told;
        r.ses.session_kind_known = [&](bool local) { told.push_back(local); };
        door_startup(r.con, r.ses, testing::CONFIG_PATH);

        EXPECT_EQ(c.rows, r.rows(3));
        EXPECT_EQ(std::vector<bool>{true}, told);
        EXPECT_EQ("", r.sent());
        EXPECT_EQ(0, r.pc.clock.slept_ms);
        const console::DoorState& d = r.con.door;
        EXPECT_EQ(3, d.graphics_mode);
        EXPECT_EQ("AVERYLONGFIRSTNAMETHATGOESONAN", d.user_first_name);
        EXPECT_EQ("O'NEIL", d.user_last_name);
        EXPECT_EQ(21, d.start_hour);
        EXPECT_EQ(15, d.start_minute);
        EXPECT_EQ(42, d.start_second);
        EXPECT_TRUE(d.ansi_local);
        EXPECT_EQ(24, r.os.screen.win_bottom);
        EXPECT_EQ(7, d.cur_fg);
        EXPECT_EQ(0, d.cur_bg);
    }
}

TEST(DoorStartup, RemoteCallerWithoutRipWaitsTheWholeCheck) {
    SessionRig r;
    r.put_config();
    r.put_drop(drop_with(2, 2400));
    r.put_node();
    door_startup(r.con, r.ses, testing::CONFIG_PATH);
    EXPECT_EQ(2, r.con.door.graphics_mode);
    EXPECT_EQ(0u, r.sent().find("\x1b[0;30m\r\n\x1b[!\r\n"));
    // 222 ms, then 667 passes of 2 ms.
    EXPECT_EQ(222 + 667 * 2, r.pc.clock.slept_ms);
    EXPECT_EQ((std::vector<std::string>{"", "Checking for RIP", "", "No Multiplexer Detected"}),
              r.rows(4));
}

// A remote call whose port the internal driver cannot open (COM0, which
// some BBS software writes for telnet nodes, or a port without a usable
// address) goes on as a silent line; standard error names the file to
// mend, the port and the reason, and the screen says nothing of it.
TEST(DoorStartup, APortTheInternalDriverCannotOpenIsReportedOnStandardError) {
    const struct {
        const char* name;
        const char* port;
        const char* node;
        std::vector<std::string> messages;
    } cases[] = {
        {"port 1", "1", "", {}},
        {"COM0", "0", "",
         {"HOST/info.1: line 9 names comm port 0, and the internal serial driver has ports 1 to 4 "
          "only: the caller's line was not opened"}},
        {"port 5", "5", "",
         {"HOST/info.1: line 9 names comm port 5, and the internal serial driver has ports 1 to 4 "
          "only: the caller's line was not opened"}},
        {"port 2 without an address", "2", "PORT2 0 3\r\n",
         {"HOST/node1.dat: comm port 2 at base 0h, IRQ 3 could not be opened by the internal "
          "serial driver: the caller's line was not opened"}},
        {"port 1 at the interrupt controller's address", "1", "PORT1 20 4\r\n",
         {"HOST/node1.dat: comm port 1 at base 20h, IRQ 4 could not be opened by the internal "
          "serial driver: the caller's line was not opened"}},
        {"port 2 at the second controller's address", "2", "PORT2 A0 3\r\n",
         {"HOST/node1.dat: comm port 2 at base A0h, IRQ 3 could not be opened by the internal "
          "serial driver: the caller's line was not opened"}},
        {"a FOSSIL has its own warning", "0", "FOSSIL\r\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionRig r;
        r.put_config();
        std::vector<std::string> drop = drop_with(2, 2400);
        drop[8] = c.port;
        r.put_drop(drop);
        r.put_node(c.node);
        // The silent line ends the call as a lost carrier, through the hook.
        r.run([&] { door_startup(r.con, r.ses, testing::CONFIG_PATH); });
        EXPECT_EQ(c.messages, r.os.runtime.messages);
        for (const std::string& row : r.rows(25)) EXPECT_EQ(std::string::npos, row.find("comm port"));
    }
}

TEST(DoorStartup, RipAnswerSetsDisplayMode5) {
    SessionRig r;
    r.put_config();
    r.put_drop(drop_with(3, 2400));
    r.put_node();
    // The answer comes while the door waits after its query.
    r.pc.later([&] { r.pc.line.send_from_caller("RIPSCRIP015400Z"); });
    door_startup(r.con, r.ses, testing::CONFIG_PATH);
    EXPECT_EQ(5, r.con.door.graphics_mode);
    EXPECT_EQ((std::vector<std::string>{"", "Checking for RIP", "Rip Detected", "",
                                        "No Multiplexer Detected"}),
              r.rows(5));
    // Fourteen characters end the wait early; the fifteenth is thrown away.
    EXPECT_LT(r.pc.clock.slept_ms, 222 + 100);
    EXPECT_EQ("", r.caller_bytes_left());
}

TEST(DoorStartup, DisplayMode5IsNotAskedAgain) {
    SessionRig r;
    r.put_config();
    r.put_drop(drop_with(5, 2400));
    r.put_node();
    door_startup(r.con, r.ses, testing::CONFIG_PATH);
    EXPECT_EQ(std::string::npos, r.sent().find("\x1b[!"));
    EXPECT_EQ("No Multiplexer Detected", r.row(1));
}

TEST(DoorStartup, DisplayMode3GetsTheStatusBackgroundThenTheEnvironmentColours) {
    SessionRig r;
    r.put_config();
    r.put_drop(drop_with(3, 2400));
    r.put_node();
    door_startup(r.con, r.ses, testing::CONFIG_PATH);
    const std::string sent = r.sent();
    const std::string after_rip = sent.substr(sent.find("\x1b[!") + 3);
    EXPECT_EQ("\r\n\x1b[44m\x1b[32;40m\x1b[0m", after_rip);
}

}  // namespace
}  // namespace session
