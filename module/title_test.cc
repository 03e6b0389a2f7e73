/*
 * Tests the way from the open door to the forest menu by driving begin_trip, title_screen and
 * exit_event through a GameFixture that holds the day files, the graphics mode, the queued keys
 * and the expected random draws. Each test sets these up before the call, because the code under
 * test reads them as it runs. It then checks the program end, the screen text or the bytes sent to
 * the caller, and the day file left behind. begin_trip never returns, so its runs go through
 * g.run, which hands back how the program ended.
 */
#include "module/title.h"

#include <gtest/gtest.h>

#include "module/testing/game_fixture.h"

namespace module {
namespace {

using testing::GameFixture;
using testing::shows;

// The day files with WREN and then the caller already in today's record.
void same_day_after_wren(GameFixture& g, int searches_left) {
    // The cast is needed because the record's count is an int8_t, and braces do not allow a
    // narrowing conversion from int.
    g.put_day({{"WREN", 30}, {"BRAM", static_cast<std::int8_t>(searches_left)}});
}

TEST(BeginTrip, CallerWithoutSearchesIsSentHome) {
    GameFixture g;
    // Mode 2 leaves out the ANSI splash; in the TitleScreen cases only mode 3 shows it, which
    // keeps the screen to the text checked here.
    g.door.con.door.graphics_mode = 2;
    same_day_after_wren(g, 0);
    g.keys(" ");
    // A roll of 50 lies between the ExitEvent rolls 9 and 89, both of which change nothing and
    // show nothing, so the trip ends without a horse or fairy message.
    g.pc.random.expect(100, 50);      // the exit event: nothing happens

    auto end = g.run([](Door& d) { begin_trip(d); });

    ASSERT_TRUE(end.has_value());
    EXPECT_FALSE(end->runtime_error);
    EXPECT_EQ(0, end->code);
    const std::string screen = g.screen_text();
    EXPECT_TRUE(shows(screen, "Graciously ran by:  Old Oak, The Mossy Stump")) << screen;
    EXPECT_TRUE(shows(screen, "You're too tired to search the Forest today.")) << screen;
    EXPECT_TRUE(shows(screen, "Get on home now, and get some sleep, buddy.")) << screen;
    // The test matches without the leading C, so the signpost option is absent however its hot key
    // is drawn.
    EXPECT_FALSE(shows(screen, "ontinue into the Forest")) << screen;
    // The caller's part of the day file, after its first 52 bytes, must still read zero searches
    // left once the caller is sent home.
    EXPECT_EQ(encode_daily({"BRAM", 0}), g.pc.files.contents("/door/BERY2.DAT").substr(52));
}

// Enter, a space and lowercase c all go into the forest; R and lowercase q both run back to town.
TEST(BeginTrip, SignpostLeadsIntoTheForestOrHome) {
    const struct { const char* keys; bool forest; } cases[] = {
        {"\r", true}, {" ", true}, {"c", true}, {"R", false}, {"q", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        GameFixture g;
        g.door.con.door.graphics_mode = 2;
        same_day_after_wren(g, 30);
        g.keys(c.keys);
        // Only the forest cases reach the forest menu, so only they need the extra keys to leave
        // it.
        if (c.forest) g.keys("R ");           // leave at the menu, pass its pause
        g.pc.random.expect(100, 50);

        auto end = g.run([&](Door& d) { begin_trip(d); });
        ASSERT_TRUE(end.has_value());
        EXPECT_EQ(0, end->code);
        EXPECT_FALSE(end->runtime_error);
        EXPECT_EQ(c.forest, shows(g.screen_text(), "Inside The Dark Forest")) << g.screen_text();
    }
}

TEST(BeginTrip, SignpostAndTitleTexts) {
    GameFixture g;
    g.door.con.door.graphics_mode = 2;
    same_day_after_wren(g, 30);
    g.keys("R");
    g.pc.random.expect(100, 50);
    g.run([](Door& d) { begin_trip(d); });
    const std::string screen = g.screen_text();
    EXPECT_TRUE(shows(screen, "     The Forest Glombery v2.00\n")) << screen;
    EXPECT_TRUE(shows(screen, "     v2.00 released on: April 03, 2003\n")) << screen;
    EXPECT_TRUE(shows(screen, "         -=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=\n"))
        << screen;
    EXPECT_TRUE(shows(screen, "              (C)ontinue into the Forest\n")) << screen;
    EXPECT_TRUE(shows(screen, "              (R)un back to Town\n")) << screen;
    // The title screen seeds the random generator exactly once on this path.
    EXPECT_EQ(1, g.pc.random.randomized);
    // Each text line of the sign is as wide as its frame.
    for (int y = 1; y <= 24; ++y) {
        std::string row = g.pc.row(y);
        // The sign is found by its first text row: ten blanks and "Near", with "The Dark Forest"
        // at columns 15 through 29.
        if (row.rfind("          Near", 0) == 0) {
            EXPECT_EQ("The Dark Forest", row.substr(15, 15));
            for (int k = 0; k < 6; ++k) {
                std::string line = g.pc.row(y + k);
                // In the six rows from there, column 58 must be blank and some text must stand at
                // or after column 10, so no row is cut short or left empty.
                EXPECT_EQ(' ', line[58]) << line;
                EXPECT_NE(std::string::npos, line.find_first_not_of(' ', 10)) << line;
            }
        }
    }
}

// Graphics mode 3 is the only case that shows the splash. With empty sysop names, the blank that
// joins first and last name still appears before the comma.
TEST(TitleScreen, SplashOnlyForAnsiCallersAndSysopLine) {
    const struct {
        std::uint8_t graphics;
        const char* first, *last;
        bool splash;
        const char* ran_by;
    } cases[] = {
        {3, "Old", "Oak", true, "Graciously ran by:  Old Oak, The Mossy Stump"},
        {2, "Old", "Oak", false, "Graciously ran by:  Old Oak, The Mossy Stump"},
        {0, "", "", false, "Graciously ran by:   , The Mossy Stump"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.graphics));
        GameFixture g;
        // Remote, so the transcript holds what was sent to the caller, splash included.
        g.remote();
        g.load_caller();
        g.door.con.door.graphics_mode = c.graphics;
        g.door.ses.config.sysop_first_name = c.first;
        g.door.ses.config.sysop_last_name = c.last;
        g.keys(" ");
        title_screen(g.door);
        const std::string sent = g.transcript();
        EXPECT_EQ(c.splash, shows(sent, "HOW LONG CAN YOU HOLD IT !!!!")) << sent;
        EXPECT_TRUE(shows(sent, c.ran_by)) << sent;
        EXPECT_TRUE(g.door.ses.records_read);
    }
}

// Roll 1 takes a horse away, 8 gives one to a caller without, 90 takes a fairy, and 100 gives a
// fairy. Rolls 9 and 89 leave both as they were.
TEST(ExitEvent, HorseAndFairy) {
    const struct {
        std::uint32_t roll;
        std::int16_t horse;
        bool fairy;
        std::int16_t horse_after;
        bool fairy_after;
        const char* shown;
    } cases[] = {
        {1, 1, false, 0, false, "Sorry, but You just LOST your Horse!"},
        {8, 0, false, 1, false, "You GAIN a Horse!"},
        {90, 0, true, 0, false, "You just LOST your Fairy!"},
        {100, 1, false, 1, true, "Your new-found Fairy is a welcome surprise present."},
        {9, 1, true, 1, true, nullptr},
        {89, 0, false, 0, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.roll);
        GameFixture g;
        g.load_caller();
        g.door.ses.player.horse = c.horse;
        g.door.ses.drop.has_fairy = c.fairy;
        g.pc.random.expect(100, c.roll);
        g.pc.random.strict = true;
        g.keys(" ");

        exit_event(g.door);

        EXPECT_EQ(c.horse_after, g.door.ses.player.horse);
        EXPECT_EQ(c.fairy_after, g.door.ses.drop.has_fairy);
        // A shown message is followed by a pause that eats the queued space. With no message, the
        // screen stays blank and the key stays unread.
        if (c.shown) {
            EXPECT_TRUE(shows(g.screen_text(), c.shown)) << g.screen_text();
            EXPECT_TRUE(g.pc.keyboard.keys.empty());        // the pause took its key
        } else {
            EXPECT_EQ("", g.row(1));
            EXPECT_FALSE(g.pc.keyboard.keys.empty());
        }
    }
}

}  // namespace
}  // namespace module
