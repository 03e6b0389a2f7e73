// velmhost serve's SSH port against clients that are no SSH clients, or
// that never log in, in the test's own process on the test clock: libssh
// meets their bytes, the login time limit and the cap on connections still
// logging in bound what they hold.
#include <gtest/gtest.h>

#include "host/testing/serve_rig.h"

namespace host {
namespace {

using testing::RloginClient;
using testing::ServeRig;

ServeOptions ssh_limit_options(int logins = 32) {
    ServeOptions opt;
    opt.ssh_port = 0;                       // any free port
    opt.ssh_logins = logins;
    return opt;
}

// A raw TCP connection to the SSH port (the RLogin test client's socket,
// with no handshake sent).
RloginClient& ssh_raw_call(ServeRig& rig) {
    RloginClient& c = rig.rlogin_clients.emplace_back();
    c.connect_from("127.0.0.1", rig.port_of(0));
    return c;
}

std::string ssh_seen(const RloginClient& c) { return (c.answered ? std::string(1, '\0') : "") + c.data; }

TEST(ServeSshLimits, BytesThatAreNoSshEndTheConnection) {
    ServeRig rig(ssh_limit_options());
    ASSERT_GT(rig.port_of(0), 0);
    EXPECT_NE(std::string::npos, rig.log.str().find("ssh host key SHA256:")) << rig.log.str();
    RloginClient& http = ssh_raw_call(rig);
    http.send("GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    RloginClient& flood = ssh_raw_call(rig);
    flood.send(std::string(200000, 'x'));
    RloginClient& bad_packet = ssh_raw_call(rig);
    bad_packet.send("SSH-2.0-Hostile\r\n" + std::string("\xff\xff\xff\xff\x00\x01\x02\x03", 8) +
                    std::string(4096, '\x7f'));
    RloginClient& cut = ssh_raw_call(rig);
    cut.send("SSH-2.0-Cut\r\n\x00\x00");
    ASSERT_TRUE(rig.run_until([&] { return http.closed && flood.closed && bad_packet.closed; }))
        << rig.log.str();
    EXPECT_TRUE(rig.server.calls.empty());
    EXPECT_FALSE(cut.closed);                                // still waiting for the rest
    EXPECT_EQ(0u, ssh_seen(cut).find("SSH-2.0-"));          // the server's banner came first
    rig.clock.advance(rig.server.opt.login_limit_ms);
    ASSERT_TRUE(rig.run_until([&] { return cut.closed; }));
    EXPECT_NE(std::string::npos,
              rig.log.str().find("refused ssh login from 127.0.0.1 port "))
        << rig.log.str();
    EXPECT_NE(std::string::npos, rig.log.str().find(": no login within 180 s")) << rig.log.str();
}

// Two connections that never log in take every place; a third is not
// taken (no banner) until the time limit frees them.
TEST(ServeSshLimits, ConnectionsLoggingInAreCapped) {
    ServeRig rig(ssh_limit_options(2));
    RloginClient& a = ssh_raw_call(rig);
    RloginClient& b = ssh_raw_call(rig);
    ASSERT_TRUE(rig.run_until([&] { return !a.data.empty() && !b.data.empty(); }));
    RloginClient& third = ssh_raw_call(rig);
    rig.settle(200);
    EXPECT_TRUE(third.data.empty());
    rig.clock.advance(rig.server.opt.login_limit_ms);
    ASSERT_TRUE(rig.run_until([&] { return a.closed && b.closed && !third.data.empty(); }));
    EXPECT_EQ(0u, third.data.find("SSH-2.0-"));
}

}  // namespace
}  // namespace host
