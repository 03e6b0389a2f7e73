#include "host/telnet.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(TelnetFilter, TakesTheProtocolOutOfTheCallersBytes) {
    const struct { std::string in, out; } cases[] = {
        {"abc", "abc"},
        {"a\xFF\xFF" "b", "a\xFF" "b"},                       // a data 255
        {"\xFF\xFB\x18" "x\xFF\xFD\x01" "y", "xy"},           // option talk
        {std::string("\xFF\xFA\x18\x00xterm\xFF\xF0" "z", 12), "z"},   // subnegotiation
        {"\xFF\xF1" "q", "q"},                                // no-operation
        {std::string("y\r\nn\r\0s", 7), "y\rn\rs"},           // Enter is one CR
        {"\r\r", "\r\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        // Split at every position: a command may straddle two reads.
        for (std::size_t cut = 0; cut <= c.in.size(); ++cut) {
            TelnetFilter f;
            std::string got = f.input(c.in.substr(0, cut));
            got += f.input(c.in.substr(cut));
            EXPECT_EQ(c.out, got) << "cut at " << cut;
        }
    }
}

TEST(TelnetEscape, DoublesTheCommandByte) {
    EXPECT_EQ("a\xFF\xFF" "b\xDB", telnet_escape("a\xFF" "b\xDB"));
    EXPECT_EQ(std::string("\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03"), telnet_greeting());
}

}  // namespace
}  // namespace host
