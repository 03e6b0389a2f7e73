#include "sysop/sysop.h"

#include <gtest/gtest.h>

namespace sysop {
namespace {

TEST(Listing, ShowsEachNodeInColumns) {
    const struct { platform::SysopStatus s; std::string line; } cases[] = {
        {{1, false, false, 58, "BRAM BRAMBLE"},
         "   1  BRAM BRAMBLE" + std::string(18 + 2, ' ') + "remote     58  -"},
        {{255, true, true, -2, "A"}, " 255  A" + std::string(29 + 2, ' ') + "local      -2  attached"},
        // The caller's name is shown as the PC draws it; bytes that would
        // drive the sysop's terminal are not passed on.
        {{3, false, false, 5, "X\x1b]2;owned\x07\x8e"},
         "   3  X?]2;owned?\xc3\x84" + std::string(18 + 2, ' ') + "remote      5  -"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(c.line, listing_line(c.s));
    }
}

// A user who finds no door of its own hears whose doors it cannot see.
TEST(Listing, NamesTheUsersWhoseDoorsCannotBeSeen) {
    EXPECT_EQ("", other_users_note({}));
    EXPECT_EQ("Doors run by another user (uid 0) are seen only by that user and root.", other_users_note({0}));
    EXPECT_EQ("Doors run by another user (uid 0, 1001) are seen only by that user and root.",
              other_users_note({0, 1001}));
}

// Keys go in frames the door accepts, however many were typed at once; an
// extended key never loses its scan code to the next frame.
TEST(Keys, GoInFramesWithinTheLimitKeepingExtendedKeysWhole) {
    const std::size_t max = platform::SYSOP_MAX_PAYLOAD;
    const struct { std::string keys; std::vector<std::size_t> sizes; } cases[] = {
        {"", {}},
        {"abc", {3}},
        {std::string(max, 'x'), {max}},
        {std::string(max + 1, 'x'), {max, 1}},
        // A pair that would end the first frame one byte past the limit
        // goes whole into the next.
        {std::string(max - 1, 'x') + std::string("\0\x41", 2) + "y", {max - 1, 3}},
        {std::string(2 * max + 5, 'x'), {max, max, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys.size());
        std::vector<std::string> frames = key_frames(c.keys);
        ASSERT_EQ(c.sizes.size(), frames.size());
        std::string joined;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            platform::SysopMessage m;
            ASSERT_EQ(platform::SysopTake::MESSAGE, platform::sysop_take(frames[i], m));
            EXPECT_EQ(platform::SysopType::KEYS, m.type);
            EXPECT_EQ(c.sizes[i], m.payload.size());
            joined += m.payload;
        }
        EXPECT_EQ(c.keys, joined);
    }
}

// The same for every byte a door may send: a control byte is a "?", any
// other the PC's glyph.
TEST(Shown, NeverPassesAControlByte) {
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const std::string out = shown(std::string(1, static_cast<char>(b)));
        if (b < 0x20 || b == 0x7F) {
            EXPECT_EQ("?", out);
        }
        for (unsigned char c : out) EXPECT_TRUE(c >= 0x20 && c != 0x7F);
        // UTF-8 C1 controls (U+0080-U+009F) would act on some terminals.
        EXPECT_FALSE(out.size() == 2 && static_cast<unsigned char>(out[0]) == 0xC2 &&
                     static_cast<unsigned char>(out[1]) < 0xA0);
    }
}

}  // namespace
}  // namespace sysop
