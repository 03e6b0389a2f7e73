// velmhost serve's RLogin port end to end, in the test's own process: BBS
// machines on the allow-list hand their callers over by name; anyone else
// is closed at once; hostile handshakes meet the limits.
#include <gtest/gtest.h>

#include "host/testing/serve_rig.h"

namespace host {
namespace {

using testing::RloginClient;
using testing::ServeRig;

ServeOptions rlogin_options(std::vector<std::string> allow = {"127.0.0.1"}) {
    ServeOptions opt;
    opt.rlogin_port = 0;                    // any free port
    opt.rlogin_allow = std::move(allow);
    return opt;
}

bool log_has(const ServeRig& rig, const std::string& text) {
    return rig.log.str().find(text) != std::string::npos;
}

// A new name from a tagged BBS: a new character of that BBS's, no
// password asked; the terminal type from the handshake chooses code page
// 437; the call plays and is logged with its transport and address.
TEST(ServeRlogin, ABbsCallerPlaysUnderItsTag) {
    ServeRig rig(rlogin_options());
    ASSERT_GT(rig.port_of(0), 0);
    RloginClient& c = rig.rlogin_call();
    c.handshake("[nbbs]Wren", "ansi-bbs/19200");
    ASSERT_TRUE(rig.run_until([&] { return c.shows("Press Enter to play"); })) << c.data;
    EXPECT_TRUE(c.answered);
    EXPECT_TRUE(c.window_asked);
    EXPECT_TRUE(c.shows("Welcome, Wren!"));
    EXPECT_TRUE(c.shows("Your terminal is ansi-bbs: you get code page 437"));
    EXPECT_FALSE(c.shows("Password"));
    c.send("\r");
    ASSERT_TRUE(rig.run_until([&] { return c.shows("HOW LONG CAN YOU HOLD IT"); })) << c.data;
    EXPECT_NE(std::string::npos, c.data.find("\xdb"));            // blocks as code page 437
    const std::string owners = platform::testing::read_file(rig.inst.host_dir + "PASSWORD.DAT");
    EXPECT_NE(std::string::npos, owners.find(" BBS:nbbs\r\n")) << owners;
    const std::string drop = platform::testing::read_file(rig.inst.host_dir + "INFO.1");
    EXPECT_NE(std::string::npos, drop.find("19200")) << drop;    // the handshake's speed
    c.hang_up();
    ASSERT_TRUE(rig.run_until([&] { return rig.server.calls.empty(); }));
    EXPECT_TRUE(log_has(rig, " node 1 Wren (new): hung up, the door ended")) << rig.log.str();
    EXPECT_TRUE(log_has(rig, " s, rlogin from 127.0.0.1:")) << rig.log.str();
}

// Two BBSes' callers of one name are kept apart: the first BBS's claim
// stands, the second's caller is told and the sysop's log says why.
// A name without a tag is the untagged callers' own.
TEST(ServeRlogin, TheTagKeepsTwoBbsesCallersApart) {
    ServeRig rig(rlogin_options());
    RloginClient& first = rig.rlogin_call();
    first.handshake("[abbs]Bram", "xterm/38400");
    ASSERT_TRUE(rig.run_until([&] { return first.shows("Press Enter to play"); })) << first.data;
    EXPECT_TRUE(first.shows("you get UTF-8"));
    first.hang_up();
    ASSERT_TRUE(rig.run_until([&] { return rig.server.calls.empty(); }));

    RloginClient& other = rig.rlogin_call();
    other.handshake("[bbbs]Bram", "ansi/38400");
    ASSERT_TRUE(rig.run_until([&] { return other.closed; })) << other.data;
    EXPECT_TRUE(other.shows("That character is not yours to play here")) << other.data;
    EXPECT_TRUE(log_has(rig, "refused rlogin login from 127.0.0.1 port "));
    EXPECT_TRUE(log_has(rig, ": [bbbs]: Bram belongs to the callers of BBS abbs")) << rig.log.str();

    RloginClient& plain = rig.rlogin_call();
    plain.handshake("Kayla", "ansi");
    ASSERT_TRUE(rig.run_until([&] { return plain.shows("Press Enter to play"); })) << plain.data;
    const std::string owners = platform::testing::read_file(rig.inst.host_dir + "PASSWORD.DAT");
    EXPECT_NE(std::string::npos, owners.find(" BBS:abbs\r\n")) << owners;
    EXPECT_NE(std::string::npos, owners.find(" BBS:rlogin\r\n")) << owners;
}

// An address off the list is closed at once, without a byte, and logged
// in the form the README's fail2ban filter matches.
TEST(ServeRlogin, AnAddressOffTheListGetsNothing) {
    ServeRig rig(rlogin_options({"127.0.0.1/32", "192.0.2.0/24"}));
    RloginClient& c = rig.rlogin_call("127.0.0.2");
    c.handshake("Bram", "ansi/38400");
    ASSERT_TRUE(rig.run_until([&] { return c.closed; }));
    EXPECT_EQ("", c.data);
    EXPECT_FALSE(c.answered);
    EXPECT_TRUE(rig.server.calls.empty());
    EXPECT_TRUE(log_has(rig, " refused rlogin login from 127.0.0.2 port ")) << rig.log.str();
    EXPECT_TRUE(log_has(rig, ": not an allowed address\n")) << rig.log.str();
}

// The window size the client sends when asked reaches the login: a small
// window is told before the door starts.
TEST(ServeRlogin, TheWindowSizeSentWhenAskedIsTheCallers) {
    ServeRig rig(rlogin_options());
    RloginClient& c = rig.rlogin_call();
    c.cols = 60;
    c.rows = 20;
    // The size comes as a client answering the urgent byte sends it, and
    // once more right away (a client may send it unasked, too).
    c.handshake("Kayla", "ansi/38400");
    c.send(RloginClient::window_message(60, 20));
    ASSERT_TRUE(rig.run_until([&] { return c.shows("Press Enter to play"); })) << c.data;
    EXPECT_TRUE(c.shows("Your window is 60x20; the game draws 80x25.")) << c.data;
}

// Hostile handshakes: no NULs, a field too long, a name that is none, and
// one that never ends; each refused and logged, none a call.
TEST(ServeRlogin, HostileHandshakesAreRefused) {
    ServeRig rig(rlogin_options());
    RloginClient& flood = rig.rlogin_call();
    flood.send(std::string(1, '\0') + std::string(5000, 'x'));
    RloginClient& unopened = rig.rlogin_call();
    unopened.send("bbsuser");
    RloginClient& bad_name = rig.rlogin_call();
    bad_name.handshake("[nbbs]\x1b[2J", "ansi");
    RloginClient& cut = rig.rlogin_call();
    cut.send(std::string(1, '\0') + "bbsuser" + '\0' + "Br");
    ASSERT_TRUE(rig.run_until([&] { return flood.closed && unopened.closed && bad_name.closed; }));
    EXPECT_TRUE(bad_name.shows("cannot take that name")) << bad_name.data;
    EXPECT_TRUE(log_has(rig, ": a bad handshake: a handshake field is longer than 64 bytes"));
    EXPECT_TRUE(log_has(rig, ": a bad handshake: the handshake does not begin with a NUL"));
    EXPECT_TRUE(log_has(rig, ": the handshake names nobody: the name: ")) << rig.log.str();
    EXPECT_TRUE(log_has(rig, "(\"[nbbs]^[[2J\")")) << rig.log.str();     // made visible
    rig.settle(100);
    EXPECT_FALSE(cut.closed);
    rig.clock.advance(10000);
    ASSERT_TRUE(rig.run_until([&] { return cut.closed; }));
    EXPECT_TRUE(log_has(rig, ": no whole handshake within 10 s")) << rig.log.str();
    EXPECT_TRUE(rig.server.calls.empty());
}

}  // namespace
}  // namespace host
