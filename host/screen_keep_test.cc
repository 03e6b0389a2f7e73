// The kept screen drawn again on a fresh terminal is the screen the door
// drew: compared cell by cell in the door's own model, whatever the pieces
// the door's bytes came in.
#include "host/screen_keep.h"

#include <gtest/gtest.h>

#include "host/testing/door_model.h"

namespace host {
namespace {

bool same_screen(const testing::DoorModel& a, const testing::DoorModel& b) {
    for (int r = 0; r < testing::DoorModel::ROWS; ++r)
        for (int c = 0; c < testing::DoorModel::COLS; ++c) {
            const testing::ModelCell x = a.at(r, c), y = b.at(r, c);
            if (x.glyph != y.glyph || x.fg != y.fg || x.bg != y.bg || x.blink != y.blink)
                return false;
        }
    return true;
}

TEST(ScreenKeep, TheRedrawIsTheScreenTheDoorDrew) {
    const std::string cases[] = {
        // Bold set before the clear, a colour alone after it: the letter
        // stays bright.
        "\x1b[1;31mold\x1b[2J\x1b[H\x1b[31mI\x1b[32mnside",
        // The clear paints with the background in effect before it.
        "\x1b[44mx\x1b[2J\x1b[HBlue",
        "\x1b[5;33mblink\x1b[2J\x1b[H\x1b[0;36mplain\x1b[1mbright",
        "no clear at all\r\nsecond line",
        "\x1b[2J\x1b[Hone\x1b[2J\x1b[H\x1b[37;41mtwo",
    };
    for (const std::string& door : cases) {
        SCOPED_TRACE(door);
        const testing::DoorModel drawn(door);
        for (std::size_t cut = 0; cut <= door.size(); ++cut) {
            ScreenKeep k;
            screen_keep_add(k, door.substr(0, cut), 4096);
            screen_keep_add(k, door.substr(cut), 4096);
            EXPECT_TRUE(same_screen(drawn, testing::DoorModel(screen_keep_redraw(k))))
                << "cut at " << cut;
        }
    }
}

TEST(ScreenKeep, OnlyTheNewestClearOnIsKept) {
    ScreenKeep k;
    screen_keep_add(k, "first\x1b[2Jsecond\x1b[1m", 4096);
    screen_keep_add(k, "\x1b[2Jthird", 4096);
    EXPECT_EQ("\x1b[2Jthird", k.bytes);
    EXPECT_TRUE(k.at_start.bold);
    screen_keep_add(k, std::string(100, 'x'), 32);      // never cleared: the newest only
    EXPECT_EQ(std::string(32, 'x'), k.bytes);
}

}  // namespace
}  // namespace host
