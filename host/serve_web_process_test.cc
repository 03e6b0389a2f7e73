// velmhost serve's web terminal end to end, in the test's own process: a
// browser's WebSocket logs in and plays, drops and comes back, or does not;
// hostile visitors meet the limits.
#include <gtest/gtest.h>

#include "host/testing/serve_rig.h"

namespace host {
namespace {

using testing::ServeRig;
using testing::WebClient;

// The token of the page's hello: {"bbs":"...","token":"TOKEN"}.
std::string token_of(const std::string& hello) {
    const std::string key = "\"token\":\"";
    const std::size_t at = hello.find(key);
    if (at == std::string::npos) return {};
    return hello.substr(at + key.size(), hello.find('"', at + key.size()) - at - key.size());
}

// Claims Bram with a password and waits for the door's title.
bool log_in_bram(ServeRig& rig, WebClient& c) {
    if (!rig.run_until([&] { return c.shows("What is your name?"); })) return false;
    c.type("Bram\r");
    if (!rig.run_until([&] { return c.shows("Password (4 to 64 characters): "); })) return false;
    c.type("bramble\r");
    c.type("bramble\r");
    return rig.run_until([&] { return c.shows("HOW LONG CAN YOU HOLD IT"); });
}

TEST(ServeWeb, ABrowserLogsInAndPlays) {
    ServeRig rig({}, true);
    ASSERT_GT(rig.web_port, 0);
    WebClient& c = rig.web_call();
    ASSERT_TRUE(rig.run_until([&] { return !c.hello.empty(); })) << c.status;
    EXPECT_EQ(101, c.status);
    EXPECT_NE(std::string::npos, c.hello.find("\"bbs\":\"The Demo Realm BBS\"")) << c.hello;
    EXPECT_EQ(32u, token_of(c.hello).size()) << c.hello;
    ASSERT_TRUE(log_in_bram(rig, c)) << c.data;
    // A browser's terminal takes UTF-8 only: no question about it.
    EXPECT_FALSE(c.shows("Press Enter to play"));
    EXPECT_NE(std::string::npos, c.data.find("\u2588"));       // the title's blocks as glyphs
    rig.settle();                               // the title waits for its key once drawn
    c.type("\r");
    EXPECT_TRUE(rig.run_until([&] { return c.shows("(C)ontinue into the Forest"); })) << c.data;
    c.hang_up();
    rig.settle();
    rig.clock.advance(61000);
    ASSERT_TRUE(rig.run_until([&] { return rig.server.calls.empty(); }));
    EXPECT_NE(std::string::npos, rig.log.str().find(" node 1 Bram: hung up, the door ended"))
        << rig.log.str();
    EXPECT_NE(std::string::npos, rig.log.str().find(" s, web from 127.0.0.1:")) << rig.log.str();
}

// A phone put to sleep or a page reloaded: the call waits a minute for
// the page's token, then shows the same screen and plays on.
TEST(ServeWeb, ADroppedPageComesBackToTheSameScreen) {
    ServeRig rig({}, true);
    WebClient& first = rig.web_call();
    ASSERT_TRUE(log_in_bram(rig, first)) << first.data;
    rig.settle();
    first.type("\r");
    ASSERT_TRUE(rig.run_until([&] { return first.shows("(C)ontinue into the Forest"); }));
    first.type("c");
    ASSERT_TRUE(rig.run_until([&] { return first.shows("Inside The Dark Forest"); }));
    rig.settle();
    const std::string token = token_of(first.hello);
    first.hang_up();
    rig.settle();
    rig.clock.advance(30000);
    rig.step();
    ASSERT_EQ(1u, rig.server.calls.size());                  // the node is still the call's

    WebClient& back = rig.web_call(token);
    ASSERT_TRUE(rig.run_until([&] { return back.shows("Inside The Dark Forest"); })) << back.data;
    EXPECT_EQ(token, token_of(back.hello));
    back.type("v");
    EXPECT_TRUE(rig.run_until([&] { return back.shows("MoRE"); })) << back.data;
    EXPECT_NE(std::string::npos, rig.log.str().find("node 1: Bram came back, web from"))
        << rig.log.str();
}

// Not back within the minute: the call ends as a hang-up does, the node
// is free and the character as it was before the trip.
TEST(ServeWeb, APageThatStaysAwayEndsAsAHangUp) {
    ServeRig rig({}, true);
    const std::string players = rig.inst.host_dir + "PLAYER.DAT";
    WebClient& c = rig.web_call();
    ASSERT_TRUE(log_in_bram(rig, c)) << c.data;
    const std::string before = platform::testing::read_file(players);
    c.hang_up();
    rig.settle();
    rig.clock.advance(59000);
    rig.step();
    EXPECT_EQ(1u, rig.server.calls.size());
    rig.clock.advance(2000);
    ASSERT_TRUE(rig.run_until([&] { return rig.server.calls.empty(); }));
    EXPECT_EQ(before, platform::testing::read_file(players));
    // And its token leads nowhere now.
    WebClient& late = rig.web_call(token_of(c.hello));
    ASSERT_TRUE(rig.run_until([&] { return late.closed; }));
    EXPECT_EQ(4404, late.close_code);
}

TEST(ServeWeb, VisitorsMeetTheLimits) {
    ServeOptions opt;
    opt.web_handshakes = 2;
    ServeRig rig(opt, true);
    // A token nobody was given.
    WebClient& guess = rig.web_call(std::string(32, 'a'));
    ASSERT_TRUE(rig.run_until([&] { return guess.closed; }));
    EXPECT_EQ(4404, guess.close_code);
    // Two that never ask take every place; a third waits for one of them.
    const auto silent = [&] {
        WebClient& v = rig.web_clients.emplace_back();
        v.fd = platform::tcp_connect_local(rig.web_port);
        platform::set_nonblocking(v.fd, true);
        return &v;
    };
    WebClient* a = silent();
    WebClient* b = silent();
    rig.settle(100);
    EXPECT_EQ(2u, rig.server.visitors.size());
    WebClient& third = rig.web_call();
    rig.settle(100);
    EXPECT_TRUE(third.hello.empty());
    rig.clock.advance(10000);                   // their time to ask runs out
    ASSERT_TRUE(rig.run_until([&] { return a->closed && b->closed && !third.hello.empty(); }))
        << third.status;
    // A client's frame must be masked: an unmasked one fails the connection.
    const std::string unmasked = "\x82\x01x";
    platform::io_write(third.fd, unmasked);
    ASSERT_TRUE(rig.run_until([&] { return third.closed; }));
    EXPECT_EQ(1002, third.close_code);
}

}  // namespace
}  // namespace host
