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
        {"y\nn\n\ns", "y\rn\r\rs"},                          // a raw client's bare LF
        {"\r\n\n", "\r\r"},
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
    // Echo and go-ahead first, as clients expect; then 8-bit data both
    // ways and the terminal's type and window size asked for.
    EXPECT_EQ(std::string("\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03\xFF\xFB\x00\xFF\xFD\x00"
                          "\xFF\xFD\x18\xFF\xFD\x1F", 21),
              telnet_greeting());
}
TEST(TelnetFilter, LearnsTheTerminalAndAnswersTheOptionTalk) {
    const std::string in = std::string("k") +
        "\xFF\xFB\x18" +                                       // WILL TTYPE
        "\xFF\xFB\x1F" +                                       // WILL NAWS
        std::string("\xFF\xFA\x1F\x00\x50\x00\x19\xFF\xF0", 9) +  // NAWS 80x25
        std::string("\xFF\xFA\x18\x00xterm-256color\xFF\xF0", 20) +
        "\xFF\xFD\x05" +                                       // DO STATUS: refused
        "\xFF\xFB\x20" +                                       // WILL TSPEED: refused
        std::string("\xFF\xFA\x1F\x01\xFF\xFF\x00\x30\xFF\xF0", 10) +  // NAWS 511x48 (a 255 inside)
        "q";
    for (std::size_t cut = 0; cut <= in.size(); ++cut) {
        SCOPED_TRACE(cut);
        TelnetFilter f;
        std::string got = f.input(in.substr(0, cut));
        got += f.input(in.substr(cut));
        EXPECT_EQ("kq", got);
        EXPECT_EQ("xterm-256color", f.terminal_type);
        EXPECT_EQ(511, f.cols);
        EXPECT_EQ(48, f.rows);
        EXPECT_EQ(std::string("\xFF\xFA\x18\x01\xFF\xF0" "\xFF\xFC\x05" "\xFF\xFE\x20", 12), f.reply);
    }
    // A terminal type keeps printable characters only, and no more than 40.
    TelnetFilter f;
    f.input(std::string("\xFF\xFA\x18\x00\x1b[2J", 8) + std::string(60, 'a') + "\xFF\xF0");
    EXPECT_EQ("[2J" + std::string(37, 'a'), f.terminal_type);
}


}  // namespace
}  // namespace host
