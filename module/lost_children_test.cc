/*
 * Plays event_lost_child through EventsFixture with a scripted 1-to-8 draw for the child, a
 * scripted 1-to-3 draw when the caller refuses, and a single Y or N key. Each test checks the text
 * shown without colour codes, the player's children, experience and charm, and the entries written
 * to LogNow.txt. The default caller is Bram, a man with 3,400 experience from which the kindness
 * gains are worked; load_caller(3) loads Mira, a woman, instead.
 */
#include <string>

#include <gtest/gtest.h>

#include "module/events.h"
#include "module/game_ops.h"
#include "module/news.h"
#include "module/testing/events_fixture.h"

namespace module {
namespace {

using testing::crlf_lines;
using testing::EventsFixture;

// 1-based draws into the child table: Chris and Glenn are boys, Karen and Suzanne girls.
constexpr std::uint32_t CHRIS = 1, GLENN = 3, SUZANNE = 4, KAREN = 2;

TEST(LostChild, AManAdoptsABoy) {
    EventsFixture f;
    f.draws({{8, GLENN}});
    f.play(event_lost_child, "Y");
    EXPECT_TRUE(f.shows("  \"My name is Glenn,\" he adds."));
    // The name is told in the colour of the rest of its line.
    EXPECT_NE(std::string::npos, f.pc.line.sent.find("\"My name is Glenn,\" he "));
    EXPECT_TRUE(f.shows("  You take pity on Glenn and adopt him."));
    EXPECT_TRUE(f.shows("  quickly take him to a friend's house."));
    EXPECT_TRUE(f.shows("  You just GAINED a new Son, Bram!"));
    EXPECT_EQ(1, f.player().children);
    // Each news entry is three CRLF lines ending in the same rule line.
    EXPECT_EQ(crlf_lines({"`# Bram `!found a child in the `#Dark Forest `!and adopted `2him.",
                          "`$ His `%new son's `%name is `$Glenn.",
                          "`.                           `2-`0=`2-`0=`2-`0=`2-"}),
              f.file("LogNow.txt"));
}

TEST(LostChild, AStoredExperienceAtTheBottomOfItsFieldStaysThere) {
    EventsFixture f;
    // 5% of INT32_MIN is -107,374,182.4; it is shown as a gain of -107,374,182, yet adding it
    // leaves the experience at INT32_MIN.
    f.player().children = 30;      // to the Orphanage, for kindness experience
    f.player().experience = INT32_MIN;
    f.door.game.start_children = 30;
    f.draws({{8, GLENN}});
    f.play(event_lost_child, "Y");
    EXPECT_TRUE(f.shows("  Still, you GAIN -107,374,182 Experience points for your kindness."));
    EXPECT_EQ(INT32_MIN, f.player().experience);
}

TEST(LostChild, AWomanAdoptsAGirl) {
    EventsFixture f;
    f.load_caller(3);   // Mira
    f.draws({{8, SUZANNE}});
    f.play(event_lost_child, "Y");
    EXPECT_TRUE(f.shows("  Your maternal instincts kick in, and you adopt Suzanne."));
    EXPECT_TRUE(f.shows("  You just GAINED a new Daughter, Mira!"));
    // Sex 5 gets only the maternal line, never the pity line.
    EXPECT_EQ(0, f.count("take pity"));
    EXPECT_EQ(crlf_lines({"`# Mira `!found a child in the `#Dark Forest `!and adopted `2her.",
                          "`$ Her `%new daughter's `%name is `$Suzanne.",
                          "`.                           `2-`0=`2-`0=`2-`0=`2-"}),
              f.file("LogNow.txt"));
}

// Starting at 10, four adoptions reach 14, the start plus 4. The fifth yes meets the ordinance,
// adds no child and gives 5% of 3,400, that is 170.
TEST(LostChild, FourAdoptionsARunThenTheOrdinance) {
    EventsFixture f;
    f.player().children = 10;
    f.door.game.start_children = 10;
    for (int i = 0; i < 4; ++i) {
        f.draws({{8, CHRIS}});
        f.play(event_lost_child, "Y");
    }
    EXPECT_EQ(14, f.player().children);
    EXPECT_EQ(0, f.count("Town Ordinance"));

    f.draws({{8, KAREN}});
    f.play(event_lost_child, "Y");
    EXPECT_EQ(1, f.count("Town Ordinance"));
    EXPECT_TRUE(f.shows("  \"No one may adopt more than 4 Kids per Day.\""));
    EXPECT_TRUE(f.shows("  For your kindness to orphans, you GAIN 170 Experience points!"));
    EXPECT_EQ(14, f.player().children);
    EXPECT_EQ(3400 + 170, f.player().experience);
    // Checked with ends_with because the four adoptions wrote their own entries first.
    EXPECT_TRUE(f.file("LogNow.txt").ends_with(
        crlf_lines({"`$ Bram `0found a child in the `@Dark Forest `0and took `9her",
                    "`0 to the Orphanage. `$Her `%name is `#Karen.",
                    "`.                           `2-`0=`2-`0=`2-`0=`2-"})));
}

// With 30 children the law applies even when the run started at 27 and adopted only 3; the gain is
// 5%, held to 50,000, and 0 experience still gains 1.
TEST(LostChild, ThirtyChildrenMeetTheTownLawOnEveryRun) {
    const struct { std::int16_t start; std::int32_t experience, gain; } cases[] = {
        {30, 3400, 170},
        {27, 2000000, 50000},       // 5% is 100,000, capped
        {30, 0, 1},                 // nothing still gives 1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.experience);
        EventsFixture f;
        f.player().children = 30;
        f.player().experience = c.experience;
        f.door.game.start_children = c.start;
        f.draws({{8, GLENN}});
        f.play(event_lost_child, "Y");
        EXPECT_EQ(1, f.count("30 kids."));
        EXPECT_TRUE(f.shows("  The Realm's Orphanage will find a good home for him."));
        EXPECT_TRUE(f.shows("  Still, you GAIN " + format_number(c.gain) +
                            " Experience points for your kindness."));
        EXPECT_EQ(30, f.player().children);
        EXPECT_EQ(c.experience + c.gain, f.player().experience);
        EXPECT_NE(std::string::npos, f.file("LogNow.txt").find("to the Orphanage. `$His `%name is `#Glenn."));
    }
}

// Every refusal makes the news, but only a charm draw of 2 costs 6% of 100, that is 6.
TEST(LostChild, RefusingMakesTheNewsAndMayCostCharm) {
    const struct { std::uint32_t draw; std::int16_t charm_after; bool shown; } cases[] = {
        {2, 94, true}, {1, 100, false}, {3, 100, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.draw);
        EventsFixture f;
        f.player().charm = 100;
        // Draws are scripted in the order they are used: the child, then the charm.
        f.draws({{8, CHRIS}, {3, c.draw}});
        f.play(event_lost_child, "N");
        EXPECT_TRUE(f.shows("You comfort Chris but you feel guilty"));
        EXPECT_TRUE(f.shows("about leaving him alone in the Forest."));
        EXPECT_EQ(c.shown, f.shows("  You LOSE 6 Charm points!"));
        EXPECT_EQ(c.charm_after, f.player().charm);
        EXPECT_EQ(0, f.player().children);
        EXPECT_EQ(crlf_lines({"`$ Bram `0found a lost child in the `@Dark Forest,  `0but `9he",
                              "`0left `0 poor, `#Chris `0there!  So very cruel and heartless!",
                              "`.                           `2-`0=`2-`0=`2-`0=`2-"}),
                  f.file("LogNow.txt"));
    }
}

// 6% of 10,000 is 600, held to 200.
TEST(LostChild, CharmLossIsCappedAt200) {
    EventsFixture f;
    f.player().charm = 10000;
    f.draws({{8, CHRIS}, {3, 2}});
    f.play(event_lost_child, "N");
    EXPECT_TRUE(f.shows("  You LOSE 200 Charm points!"));
    EXPECT_EQ(9800, f.player().charm);
}

}  // namespace
}  // namespace module
