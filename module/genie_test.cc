/*
 * Plays event_genie through EventsFixture with a single scripted draw of 6 and compares the whole
 * encoded player record against an expected copy, so any change a case does not name fails. As the
 * expectations show, the fixture's player has skill class 1, one use in its first slot, and a
 * maximum of 50 hit points with fewer than 50 left. skill_use_gain and skill_use_loss are also
 * tested directly on copies of one record.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "module/events.h"
#include "module/game_ops.h"
#include "module/testing/events_fixture.h"

namespace module {
namespace {

using testing::EventsFixture;

// Any draw inside a range picks the same branch; these values sit inside each.
constexpr std::uint32_t BLESSING = 2;   // draws 1 to 3 of 6
constexpr std::uint32_t CURSE = 5;      // draws 4 to 6

// given prepares the fixture's player; changes is applied to a copy taken after given to build the
// expected record; each of shows must appear and none of hides may appear at all.
struct GenieCase {
    const char* what;
    std::uint32_t kiss;
    std::function<void(PlayerRecord&)> given;
    std::vector<std::string> shows;
    std::vector<std::string> hides;
    std::function<void(PlayerRecord&)> changes;
};

TEST(Genie, BlessesOrCursesTheSkillOfInterest) {
    const GenieCase cases[] = {
        {"a blessing heals and adds a use", BLESSING,
         [](PlayerRecord& p) { p.skill_class = 1; p.skill_uses = {1, 0, 0}; },
         {"  You GAIN 1 Death Knight Skill Use point!",
          "  Death Knight Skill Uses increased to 2 points.",
          "  You feel a lot better!  Your wounds were HEALED!"},
         {},
         [](PlayerRecord& p) { p.skill_uses = {2, 0, 0}; p.hit_points = 50; }},
        {"Mystical uses at 100 stay there", BLESSING,
         [](PlayerRecord& p) {
             // Full hit points, so the blessing raises the maximum from 50 to 60 instead of
             // healing; the 100 uses stay and no GAIN line is shown.
             p.skill_class = 2; p.skill_uses = {0, 100, 0}; p.hit_points = 50;
         },
         {"  Mystical Skill Uses increased to 100 points.", "You suddenly feel a surge of Health!"},
         {"GAIN 1"},
         [](PlayerRecord& p) { p.max_hit_points = 60; }},
        {"a thief's count line", BLESSING,
         [](PlayerRecord& p) { p.skill_class = 3; p.skill_uses = {0, 0, 7}; },
         {"  You GAIN 1 Thieving Skill Use point!", "  Thief Skill Uses increased to 8 points."},
         {},
         [](PlayerRecord& p) { p.skill_uses = {0, 0, 8}; p.hit_points = 50; }},
        {"no skill of interest: no skill lines", BLESSING,
         [](PlayerRecord& p) { p.skill_class = 0; },
         {"  You sense that your special abilities have increased."},
         {"Skill Use"},
         [](PlayerRecord& p) { p.hit_points = 50; }},
        {"health never wraps past the 16-bit maximum", BLESSING,
         [](PlayerRecord& p) { p.hit_points = 32765; p.max_hit_points = 32765; },
         {"You suddenly feel a surge of Health!"}, {},
         [](PlayerRecord& p) { p.max_hit_points = 32767; p.skill_uses = {2, 0, 0}; }},
        {"a curse takes a use and a quarter of the hit points", CURSE,
         [](PlayerRecord& p) { p.skill_class = 1; p.skill_uses = {3, 0, 0}; },
         {"  You LOSE 1 Death Knight Skill Use point!",
          "  You suddenly feel very sick, and less healthy."},
         {},
         [](PlayerRecord& p) { p.skill_uses = {2, 0, 0}; p.hit_points = 30; }},
        {"a curse with no uses left: no loss line and no remark", CURSE,
         [](PlayerRecord& p) { p.skill_class = 2; p.skill_uses = {5, 0, 0}; },
         {"  You suddenly feel very sick, and less healthy."},
         {"LOSE 1", "good day"},
         [](PlayerRecord& p) { p.hit_points = 30; }},
        {"3 hit points lose nothing though the line is shown", CURSE,
         [](PlayerRecord& p) { p.hit_points = 3; p.skill_uses = {0, 0, 0}; },
         {"  You suddenly feel very sick, and less healthy."}, {},
         [](PlayerRecord&) {}},
    };
    for (const GenieCase& c : cases) {
        SCOPED_TRACE(c.what);
        EventsFixture f;
        c.given(f.player());
        // Copied after given, so want differs from the starting record only by what changes sets.
        PlayerRecord want = f.player();
        c.changes(want);
        // The genie makes this one draw; the kiss value decides blessing or curse.
        f.draws({{6, c.kiss}});
        // No value: the event returns to its caller rather than ending the run.
        EXPECT_FALSE(f.play(event_genie, "").has_value());
        for (const std::string& line : c.shows) EXPECT_TRUE(f.shows(line)) << line;
        for (const std::string& text : c.hides) EXPECT_EQ(0, f.count(text)) << text;
        // Encoded records compare every field at once.
        EXPECT_EQ(encode_player(want), encode_player(f.player()));
    }
}

// Draw 6 curses; with one use the loss returns -1, so the remark follows and the slot falls to 0.
TEST(Genie, TheCurseClosesWithTheGoodDayRemarkWhenAUseWasTaken) {
    EventsFixture f;
    f.player().skill_uses = {1, 0, 0};
    f.draws({{6, 6}});
    f.play(event_genie, "");
    EXPECT_EQ(1, f.count("This is your good day"));
    EXPECT_EQ(0, f.player().skill_uses[0]);
}

TEST(SkillUses, StayBetweenNothingAndOneHundred) {
    const struct {
        std::uint8_t skill_class;
        std::int8_t uses;
        int gain_change, gain_uses, loss_change, loss_uses;
    } cases[] = {
        {1, 0, 1, 1, 0, 0},
        {2, 99, 1, 100, -1, 98},
        {3, 100, 0, 100, -1, 99},
        {1, -4, 1, -3, 0, 0},       // a count below 0 is set right by a loss
        {0, 5, 0, 5, 0, 5},         // no skill of interest
        {4, 5, 0, 5, 0, 5},
    };
    for (const auto& c : cases) {
        // int{} prints the 8-bit values as numbers rather than characters.
        SCOPED_TRACE(::testing::Message() << "class " << int{c.skill_class} << ", uses " << int{c.uses});
        // Classes outside 1 to 3 have no slot, so slot 0 is checked instead to show it stays as
        // set.
        const int slot = c.skill_class >= 1 && c.skill_class <= 3 ? c.skill_class - 1 : 0;
        EventsFixture f;
        PlayerRecord p = f.player();
        p.skill_class = c.skill_class;
        p.skill_uses = {};
        p.skill_uses[slot] = c.uses;
        // Both copies start from the same count, so the gain and the loss are each measured alone.
        PlayerRecord gained = p, lost = p;
        EXPECT_EQ(c.gain_change, skill_use_gain(f.door.con, gained));
        EXPECT_EQ(c.gain_uses, gained.skill_uses[slot]);
        EXPECT_EQ(c.loss_change, skill_use_loss(f.door.con, lost));
        EXPECT_EQ(c.loss_uses, lost.skill_uses[slot]);
    }
}

}  // namespace
}  // namespace module
