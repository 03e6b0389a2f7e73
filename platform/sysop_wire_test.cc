/*
 * Builds frames with sysop_frame and feeds the bytes back through sysop_take. It checks that
 * frames survive being split anywhere, that non-frames are refused or awaited, that a foreign
 * version is read whole, and that the status, screen and bye payloads decode to what was encoded.
 */
#include "platform/sysop_wire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

// Takes every whole frame off buf; the loop stops at the first NONE or BROKEN, which goes to *last
// when asked for.
std::vector<SysopMessage> take_all(std::string& buf, SysopTake* last = nullptr) {
    std::vector<SysopMessage> out;
    SysopMessage m;
    SysopTake t;
    while ((t = sysop_take(buf, m)) == SysopTake::MESSAGE) out.push_back(m);
    if (last) *last = t;
    return out;
}

// Frames arrive in pieces of any size; each comes out whole, in order.
TEST(SysopWire, FramesComeOutWholeAtEverySplit) {
    const std::string stream = sysop_frame(SysopType::HELLO, "\x02") +
                               sysop_frame(SysopType::KEYS, std::string("\0\x3c" "ab", 4)) +
                               sysop_frame(SysopType::DETACH);
    // cut runs from 0 to the full length, so the first take_all sees nothing, then every partial
    // header or payload, and finally all three frames.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        std::string buf = stream.substr(0, cut);
        std::vector<SysopMessage> got = take_all(buf);
        // Whatever partial frame the first pass left stays in buf, and the remaining bytes
        // complete it.
        buf += stream.substr(cut);
        std::vector<SysopMessage> rest = take_all(buf);
        got.insert(got.end(), rest.begin(), rest.end());
        ASSERT_EQ(3u, got.size());
        EXPECT_EQ(SysopType::HELLO, got[0].type);
        EXPECT_EQ("\x02", got[0].payload);
        EXPECT_EQ(std::string("\0\x3c" "ab", 4), got[1].payload);
        EXPECT_EQ(SysopType::DETACH, got[2].type);
        EXPECT_EQ("", got[2].payload);
        EXPECT_TRUE(buf.empty());
    }
}

TEST(SysopWire, RefusesWhatIsNotAFrame) {
    // "hello" fails on its first byte, and "GLS" is a valid start that waits. The two headers'
    // length fields read 2001h (8193, one over the limit) and 2000h (8192, allowed, with no
    // payload yet).
    const struct { const char* name; std::string bytes; SysopTake result; } cases[] = {
        {"telnet text", "hello\r\n", SysopTake::BROKEN},
        {"wrong first byte", "X", SysopTake::BROKEN},
        {"a header's start", "GLS", SysopTake::NONE},
        {"length over the limit", std::string("GLSY\x01\x00\x04\x00\x01\x20\x00\x00", 12), SysopTake::BROKEN},
        {"length at the limit, payload to come", std::string("GLSY\x01\x00\x04\x00\x00\x20\x00\x00", 12),
         SysopTake::NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string buf = c.bytes;
        SysopTake last;
        EXPECT_TRUE(take_all(buf, &last).empty());
        EXPECT_EQ(c.result, last);
    }
}

// The header never changes, so a frame of another version is read whole
// and its version told, whatever its payload means there.
TEST(SysopWire, TellsAnotherVersion) {
    std::string buf = sysop_frame(SysopType::HELLO, "\x02");
    // Byte 4 is the version's low byte, so the frame claims version 7; the DETACH frame after it
    // must still come out.
    buf[4] = 7;
    buf += sysop_frame(SysopType::DETACH);
    std::vector<SysopMessage> got = take_all(buf);
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(7, got[0].version);
    EXPECT_EQ(SYSOP_WIRE_VERSION, got[1].version);
}

TEST(SysopWire, ScreenRoundTrips) {
    TextScreen s;
    screen_write(s, "Hello\r\n\x01\xB3\xDB");
    s.at(80, 25) = Cell{'z', 0x1F};
    s.cursor_visible = false;
    // 70000 needs more than 16 bits, so the whole 32-bit bell field is exercised.
    s.bells = 70000;
    std::string payload = encode_screen(s);
    TextScreen back;
    ASSERT_TRUE(decode_screen(payload, back));
    EXPECT_TRUE(same_view(s, back));
    EXPECT_EQ(s.cells, back.cells);
    EXPECT_EQ(2, back.cursor_y);
    EXPECT_EQ(70000u, back.bells);

    // A payload cut short or with a cursor off the screen is not a screen.
    EXPECT_FALSE(decode_screen(payload.substr(1), back));
    // Byte 1 is cursor y; 26 falls outside the rows decode_screen accepts.
    payload[1] = 26;
    EXPECT_FALSE(decode_screen(payload, back));
}

TEST(SysopWire, StatusAndByeRoundTrip) {
    // A minutes_left of -3 checks that the sign survives the 16-bit field.
    SysopStatus s{7, false, true, -3, "BRAM BRAMBLE"};
    SysopStatus back;
    ASSERT_TRUE(decode_status(encode_status(s), back));
    EXPECT_EQ(7, back.node);
    EXPECT_FALSE(back.local);
    EXPECT_TRUE(back.attached);
    EXPECT_EQ(-3, back.minutes_left);
    EXPECT_EQ("BRAM BRAMBLE", back.caller);
    // Three bytes are under the five-byte fixed part.
    EXPECT_FALSE(decode_status("abc", back));

    SysopBye reason;
    std::string text;
    ASSERT_TRUE(decode_bye(encode_bye(SysopBye::BUSY, "taken"), reason, text));
    EXPECT_EQ(SysopBye::BUSY, reason);
    EXPECT_EQ("taken", text);
    // An empty payload has no reason byte.
    EXPECT_FALSE(decode_bye("", reason, text));
}

}  // namespace
}  // namespace platform
