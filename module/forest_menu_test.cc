/*
 * Drives forest_search and forest_menu through GameFixture with scripted keys and a strict queue
 * of random draws, then checks the screen, the in-memory search count and the day file BERY2.DAT.
 * Draws are queued in the order the code makes them: the draw of 2 always comes first, even when
 * searches are left, then the event roll of 80 if the search goes on. The draw of 100 comes on the
 * way out after the last pause; the forest code shown here never makes it.
 */
#include <gtest/gtest.h>

#include "module/game_ops.h"
#include "module/testing/game_fixture.h"

namespace module {
namespace {

using testing::GameFixture;
using testing::shows;

// The day files as a run leaves them after begin_trip found the caller.
void same_day(GameFixture& g, int searches_left) {
    g.put_day({{"BRAM", static_cast<std::int8_t>(searches_left)}});
    g.load_caller(0, static_cast<std::int8_t>(searches_left));
}

TEST(ForestSearch, OutOfSearchesEndsTheGame) {
    const struct { std::uint32_t how; const char* shown; } cases[] = {
        {1, "  Oops! You collapsed, and hit your head on a rock."},
        {2, "You feel tired.  You decide to leave this dismal, dark Forest."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        GameFixture g;
        same_day(g, 0);
        g.pc.random.strict = true;
        // The draw of 2 picks the text; with 0 searches left no roll of 80 is made, so none is
        // queued.
        g.pc.random.expect(2, c.how);
        g.pc.random.expect(100, 50);
        g.keys(" ");

        auto end = g.run([](Door& d) { forest_search(d); });

        ASSERT_TRUE(end.has_value());
        EXPECT_EQ(0, end->code);
        EXPECT_FALSE(end->runtime_error);
        EXPECT_TRUE(shows(g.screen_text(), c.shown)) << g.screen_text();
        // Still 0, not -1: out_of_searches never returns, so the decrement after the event is
        // never reached.
        EXPECT_EQ(encode_daily({"BRAM", 0}), g.pc.files.contents("/door/BERY2.DAT"));
    }
}

TEST(ForestSearch, LastSearchRunsOneMoreEventThenTheNextEndsTheGame) {
    GameFixture g;
    same_day(g, 1);
    g.pc.random.strict = true;
    // One search is still left, so this draw is made but not used.
    g.pc.random.expect(2, 1);
    // 15 lies in 11 to 20, the rock's share of the table.
    g.pc.random.expect(80, 15);      // the rock
    g.pc.random.expect(2, 2);        // out of searches: the tired text
    g.pc.random.expect(100, 50);
    g.keys("S S ");                  // search, the rock's pause, search, the last pause

    auto end = g.run([](Door& d) { forest_menu(d); });

    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(0, end->code);
    // One search, one event, then a decrement to 0; the second S then finds the count empty.
    EXPECT_EQ(0, g.door.ses.daily.searches_left);
    EXPECT_TRUE(shows(g.screen_text(), "You think about returning tomorrow...")) << g.screen_text();
    // The count reached the file through the write-back.
    EXPECT_EQ(encode_daily({"BRAM", 0}), g.pc.files.contents("/door/BERY2.DAT"));
    // Every scripted key was read, so no prompt beyond the ones planned was reached.
    EXPECT_TRUE(g.pc.keyboard.keys.empty());
}

TEST(ForestMenu, KeysAtThePrompt) {
    const struct { const char* keys; int searches_after; } cases[] = {
        {"R ", 30},            // run back to town, then the pause
        {"q ", 30},            // Q is not on the menu but leaves the same way
        {"\r R ", 29},         // Enter picks the default: a search (the rock)
        {"  R ", 29},          // so does space
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        GameFixture g;
        same_day(g, 30);
        // Only a search draws; leaving at once makes just the draw of 100.
        if (c.searches_after < 30) {
            g.pc.random.expect(2, 1);
            g.pc.random.expect(80, 15);
        }
        g.pc.random.expect(100, 50);
        g.pc.random.strict = true;
        g.keys(c.keys);

        auto end = g.run([](Door& d) { forest_menu(d); });

        ASSERT_TRUE(end.has_value());
        EXPECT_EQ(0, end->code);
        // Set by forest_menu's default branch for R and Q alike, also after a search has run.
        EXPECT_TRUE(g.door.game.leave_game);
        EXPECT_EQ(c.searches_after, g.door.ses.daily.searches_left);
        EXPECT_TRUE(g.pc.keyboard.keys.empty());
    }
}

TEST(ForestMenu, ShowsTheMenu) {
    GameFixture g;
    same_day(g, 30);
    g.pc.random.expect(100, 50);
    g.keys("R ");
    auto end = g.run([](Door& d) { forest_menu(d); });
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(0, end->code);
    const std::string rows[] = {
        "",
        "  Inside The Dark Forest",
        "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-",
    };
    // Row 3 is 14 "-=" plus "-" (29 characters), then 15 "=-" (30 characters): one alternating
    // rule of 59 characters that starts and ends with '-', with its colour codes stripped.
    for (int y = 1; y <= 3; ++y) EXPECT_EQ(rows[y - 1], g.row(y)) << y;
    const std::string screen = g.screen_text();
    for (const char* line : {"  (S)earch down Forest Path\n", "  (L)ook for the Forest Glombery\n",
                             "  (V)iew your Stats\n", "  (R)un back to Town\n",
                             "Your choice, Bram?  [S] R\n"})
        EXPECT_TRUE(shows(screen, line)) << line << "\n" << screen;
}

TEST(ForestSearch, EventDrawFollowsTheTable) {
    // Each roll reaches its event: the rolls at the edges of the table.
    const struct { std::uint32_t roll; const char* shown; } cases[] = {
        {11, "trip over a rock"}, {20, "trip over a rock"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.roll);
        GameFixture g;
        same_day(g, 5);
        g.pc.random.expect(2, 1);
        g.pc.random.expect(80, c.roll);
        g.keys(" ");
        forest_search(g.door);
        EXPECT_TRUE(shows(g.screen_text(), c.shown)) << g.screen_text();
        // 5 becomes 4: a search is spent whatever the event.
        EXPECT_EQ(4, g.door.ses.daily.searches_left);
    }
}

}  // namespace
}  // namespace module
