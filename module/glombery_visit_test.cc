/*
 * Drives glombery_visit through EventsFixture with scripted keys and random draws, then checks
 * what is shown, the ending play returns and the player record. A run that ends writes the record
 * back, so its results are read from stored_player(0); a run that returns to the caller leaves
 * them in player(). Every run that ends scripts NO_EXIT_EVENT, after any draw of its own.
 */
#include <string>

#include <gtest/gtest.h>

#include "module/events.h"
#include "module/game_ops.h"
#include "module/testing/events_fixture.h"

namespace module {
namespace {

using testing::EventsFixture;

// Counted rather than just looked for, because how often it appears is what tells the paths apart.
constexpr const char* QUESTION = "Would you like to do some more Forest Searches?";

// A game that ends through quit_to_host draws the exit event (here no
// horse and no fairy) and writes the character back.
constexpr testing::ScriptedDraw NO_EXIT_EVENT = {100, 50};

// With no forest fights left, waiting ends the game at once: no question is asked and the 2 charm
// that waiting gives elsewhere is not given.
TEST(Glombery, WaitingInLineWithNoForestFightsEndsTheRun) {
    EventsFixture f;
    f.player().forest_fights = 0;
    f.draws({NO_EXIT_EVENT});
    auto end = f.play(glombery_visit, "W");
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(0, end->code);
    EXPECT_FALSE(end->runtime_error);
    EXPECT_TRUE(f.shows("It can wait until tomorrow."));
    EXPECT_EQ(0, f.count(QUESTION));
    EXPECT_EQ(9, f.stored_player(0).charm);
    EXPECT_EQ(0, f.stored_player(0).forest_fights);
}

// W in either case waits, and the keys after the space answer the questions. Each unknown key, x
// or ?, shows the scene again, so when the caller waits the questions number one more than the
// scenes.
TEST(Glombery, TheQuestionComesOnceInLineAndOnceForEachShowingOfTheScene) {
    const struct {
        const char* what;
        const char* keys;
        int scenes, questions;
        bool ends;
    } cases[] = {
        {"wait, go on, go on", "W YY", 1, 2, false},
        {"wait, then leave at the first question", "w N", 1, 1, true},
        {"wait, then leave at the second", "W YN", 1, 2, true},
        {"an unknown key shows the scene again", "xW YYY", 2, 3, false},
        {"and leaving at the outermost question", "x?W YYYN", 3, 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EventsFixture f;
        // Only a run that ends draws the exit event, so only then is one scripted.
        if (c.ends) f.draws({NO_EXIT_EVENT});
        auto end = f.play(glombery_visit, c.keys);
        EXPECT_EQ(c.ends, end.has_value());
        EXPECT_EQ(c.scenes, f.count("Howdy, Bram"));
        EXPECT_EQ(c.questions, f.count(QUESTION));
        EXPECT_EQ(c.questions, f.count("  Press\"Y\" to continue;  To return to VELM, press \"N\"."));
        // The gain comes on every path, ending or not: charm 9 becomes 11, and 19 forest fights
        // remain.
        EXPECT_TRUE(f.shows("You GAIN 2 Charm Points. "));
        const PlayerRecord& p = c.ends ? f.stored_player(0) : f.player();
        EXPECT_EQ(19, p.forest_fights);
        EXPECT_EQ(11, p.charm);
        EXPECT_EQ(c.ends, f.door.game.leave_game);
        if (c.ends) {
            EXPECT_TRUE(f.shows("You turn around, and run back to Town."));
        }
    }
}

// The range-2 draw of the trees is scripted only when it is made. A draw of 2 gains 2 charm and
// asks the question; a draw of 1 loses a point and ends the game. Q or any other key turns back
// without a draw.
TEST(Glombery, TheTreesAreAGamble) {
    const struct {
        const char* what;
        const char* keys;
        std::int16_t charm_before, charm_after;
        std::uint32_t draw;     // 0: no draw
        bool ends;
        const char* shows;
    } cases[] = {
        {"done in peace", "GG Y", 9, 11, 2, false, "You GAIN 2 Charm Points."},
        {"seen by a crowd", "gg", 9, 8, 1, true, "You LOSE 1 Charm Point."},
        {"seen with no charm to lose", "GG", 0, 0, 1, true, "You LOSE 1 Charm Point."},
        {"seen at the lowest charm a record holds", "GG", -32768, 0, 1, true,
         "You LOSE 1 Charm Point."},
        {"holding it after all", "GQ", 9, 9, 0, true, "You turn around, and run back to Town."},
        {"any other key turns back too", "Gz", 9, 9, 0, true, "You turn around, and run back to Town."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EventsFixture f;
        // Starting at 0 or at -32768, the stored charm ends at 0 although the loss of 1 is still
        // shown.
        f.player().charm = c.charm_before;
        // The trees' draw comes before the exit event, in the order the two are used.
        if (c.draw) f.draws({{2, c.draw}});
        if (c.ends) f.draws({NO_EXIT_EVENT});
        auto end = f.play(glombery_visit, c.keys);
        EXPECT_EQ(c.ends, end.has_value());
        EXPECT_TRUE(f.shows(c.shows));
        EXPECT_EQ(c.charm_after, c.ends ? f.stored_player(0).charm : f.player().charm);
        EXPECT_EQ(c.draw ? 1 : 0, f.pc.random.randomized);
        EXPECT_EQ(c.ends ? 0 : 1, f.count(QUESTION));
        // Every scripted draw must have been used.
        EXPECT_TRUE(f.pc.random.script.empty());
    }
}

// Q ends the visit with leave_menu set, and the record written back encodes the same as the live
// player.
TEST(Glombery, QuittingTurnsBackAtOnce) {
    EventsFixture f;
    f.draws({NO_EXIT_EVENT});
    auto end = f.play(glombery_visit, "Q");
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(f.shows("You turn around, and run back to Town."));
    EXPECT_EQ(0, f.count(QUESTION));
    EXPECT_TRUE(f.door.game.leave_menu);
    EXPECT_EQ(encode_player(f.player()), encode_player(f.stored_player(0)));
}

}  // namespace
}  // namespace module
