// The transports as data: the wire's bytes in, the caller's keys and the
// protocol's answers out; the door's bytes in, the wire's out.
#include "host/transport.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(Transport, EachTurnsTheWireIntoKeysAndTheDoorsBytesIntoTheWire) {
    const std::string iac(1, '\xFF');
    const struct {
        std::unique_ptr<Transport> t;
        std::string wire_in, keys, reply, door_out, wire_out;
    } cases[] = {
        {make_telnet_transport(true), "ab" + iac + iac + "\r\n" + iac + "\xFB\x18", "ab\xFF\r",
         iac + "\xFA\x18\x01" + iac + "\xF0", "x\xFFy", "x" + iac + iac + "y"},
        {make_plain_transport("stdio"), "ab\xFF\r\n", "ab\xFF\r\n", "", "x\xFFy", "x\xFFy"},
        // RLogin: a window-size message among the keys is taken out.
        {make_rlogin_transport("ansi"), "a\xFF\xFFss" + std::string("\0\x19\0\x50\0\0\0\0", 8) + "b",
         "ab", "", "x\xFFy", "x\xFFy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t->name());
        std::string reply;
        EXPECT_EQ(c.keys, c.t->input(c.wire_in, reply));
        EXPECT_EQ(c.reply, reply);
        std::string wire = "head:";
        c.t->output(c.door_out, wire);
        EXPECT_EQ("head:" + c.wire_out, wire);
        EXPECT_FALSE(c.t->peer_done());
    }
}

// What telnet's negotiation told is the terminal the login and the relay
// go by; a BBS's socket, negotiated already, gets no offers.
TEST(Transport, TelnetTellsTheTerminalItLearnt) {
    auto t = make_telnet_transport(true);
    EXPECT_FALSE(t->greeting().empty());
    EXPECT_TRUE(make_telnet_transport(false)->greeting().empty());
    std::string reply;
    using namespace std::literals;
    t->input("\xFF\xFA\x18\x00xterm\xFF\xF0\xFF\xFA\x1F\x00\x50\x00\x19\xFF\xF0k"sv, reply);
    const TerminalInfo term = t->terminal();
    EXPECT_EQ("xterm", term.type);
    EXPECT_EQ(80, term.cols);
    EXPECT_EQ(25, term.rows);
}

// RLogin's terminal: the handshake's type, and the size its client sent.
TEST(Transport, RloginTellsTheHandshakesTypeAndTheWindowSent) {
    auto t = make_rlogin_transport("ansi-bbs");
    EXPECT_EQ("rlogin", std::string(t->name()));
    EXPECT_EQ(0, t->terminal().cols);
    std::string reply;
    t->input(std::string("\xFF\xFFss\0\x18\0\x50\0\0\0\0", 12), reply);
    EXPECT_EQ("ansi-bbs", t->terminal().type);
    EXPECT_EQ(80, t->terminal().cols);
    EXPECT_EQ(24, t->terminal().rows);
    EXPECT_TRUE(reply.empty());
}

}  // namespace
}  // namespace host
