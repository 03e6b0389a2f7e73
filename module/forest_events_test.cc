/*
 * Plays each of the six forest scenes on a test fixture and checks both the lines shown and the
 * character record left behind. Each SceneCase gives a scene, a set-up of the record, the typed
 * answers, the random draws in the order the scene makes them, and the edits the scene should
 * make. play_cases applies those edits to a copy of the set-up record and compares the two in
 * encoded form, so a change to any field the case does not list also fails. The last two tests
 * cover stats stored at the ends of their 16-bit fields, and the closing pause of each scene that
 * asks no question.
 */
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "module/game_ops.h"
#include "module/testing/events_fixture.h"

namespace module {
namespace {

using testing::EventsFixture;
using testing::ScriptedDraw;

// One scene played on a character: what the caller answers, the draws,
// the lines the caller must see, and the character afterwards.
struct SceneCase {
    const char* what;
    void (*scene)(Door&);
    std::function<void(PlayerRecord&)> given;
    std::string answers;
    // Each entry is a draw's range and the value it returns, in order. The empty-script check at
    // the end makes sure every one was used.
    std::vector<ScriptedDraw> draws;
    std::vector<std::string> shows;
    std::function<void(PlayerRecord&)> changes;   // applied to the record before
    // Text that must not appear anywhere on screen. By default there is none.
    std::vector<std::string> hides = {};
};

void play_cases(const std::vector<SceneCase>& cases) {
    for (const SceneCase& c : cases) {
        SCOPED_TRACE(c.what);
        EventsFixture f;
        c.given(f.player());
        // want is taken after the set-up but before the scene, so changes lists only what the
        // scene itself does.
        PlayerRecord want = f.player();
        c.changes(want);
        for (const ScriptedDraw& d : c.draws) f.pc.random.expect(d.n, d.value);
        // No value back means the scene returned normally, rather than stopping on the fixture's
        // end condition.
        EXPECT_FALSE(f.play(c.scene, c.answers).has_value());
        for (const std::string& line : c.shows) EXPECT_TRUE(f.shows(line)) << line;
        for (const std::string& text : c.hides) EXPECT_EQ(0, f.count(text)) << text;
        // Encoded records are compared whole, so a scene that touches an unlisted field fails the
        // case.
        EXPECT_EQ(encode_player(want), encode_player(f.player()));
        EXPECT_TRUE(f.pc.random.script.empty());
    }
}

// Each case isolates one rule. A low attack hits the floor of 1, a large defence hits the cap of
// 60, a small defence with a large attack shows that the share follows defence, and one hit point
// loses nothing.
TEST(Ravine, TakesStrengthByDefenceAndBloodByHitPoints) {
    play_cases({
        {"the floor of 1 strength point is reached",
         event_ravine, [](PlayerRecord& p) { p.attack = 5; p.defence = 3000; p.hit_points = 40; },
         "", {},
         {"  You LOSE 4 Strength points!", "  You LOSE 2 Hit Points from blood loss!"},
         [](PlayerRecord& p) { p.attack = 1; p.hit_points = 38; }},
        {"3% of defence, capped at 60",
         event_ravine, [](PlayerRecord& p) { p.attack = 500; p.defence = 3000; p.hit_points = 400; },
         "", {},
         {"  You LOSE 60 Strength points!", "  You LOSE 20 Hit Points from blood loss!"},
         [](PlayerRecord& p) { p.attack = 440; p.hit_points = 380; }},
        {"the share is of defence, not of attack",
         event_ravine, [](PlayerRecord& p) { p.attack = 1000; p.defence = 100; p.hit_points = 40; },
         "", {},
         {"  You LOSE 3 Strength points!"},
         [](PlayerRecord& p) { p.attack = 997; p.hit_points = 38; }},
        {"one hit point left loses nothing",
         event_ravine, [](PlayerRecord& p) { p.attack = 1; p.defence = 18; p.hit_points = 1; },
         "", {},
         {"  You LOSE 0 Strength points!", "  You LOSE 0 Hit Points from blood loss!"},
         [](PlayerRecord&) {}},
    });
}

// The expertise line names the weapon from the fixture's starting record, a Short Sword.
TEST(RabidDogs, GainStrengthUpToTheCapAndCeiling) {
    play_cases({
        {"3% of 2000 is 60, capped at 30",
         event_rabid_dogs, [](PlayerRecord& p) { p.attack = 2000; }, "", {},
         {"  You GAIN 30 Strength points!", "Your expertise with your Short Sword increases."},
         [](PlayerRecord& p) { p.attack = 2030; }},
        {"the ceiling of 32000",
         event_rabid_dogs, [](PlayerRecord& p) { p.attack = 31990; }, "", {},
         {"  You GAIN 10 Strength points!"},
         [](PlayerRecord& p) { p.attack = 32000; }},
        {"a weak character still gains 1",
         event_rabid_dogs, [](PlayerRecord& p) { p.attack = 0; }, "", {},
         {"  You GAIN 1 Strength points!"},
         [](PlayerRecord& p) { p.attack = 1; }},
    });
}

// The scripted 100-rolls 1, 50, 60, 76, 80 and 100 exercise each branch around the creek's
// thresholds of 50 and 75.
TEST(Creek, DrinkingEndsInOneOfThreeOutcomes) {
    // Non-zero gems, gold and charm let the swept-away case show thousands separators, and let
    // charm 10 show the fish's minimum loss of 1.
    const auto rich = [](PlayerRecord& p) { p.gems = 1234; p.gold = 56789; p.charm = 10; };
    play_cases({
        {"walking on thirsty", event_creek, rich, "N", {},
         {"  Do you want to take a drink?  [Y/n] N"}, [](PlayerRecord&) {}},
        {"endurance", event_creek, rich, "Y", {{100, 50}},
         {"  You bend down to take a drink and ... ", "  You GAIN 3 Forest Fights!"},
         [](PlayerRecord& p) { p.forest_fights = 23; }},
        {"the line says 3 at the ceiling too", event_creek,
         [](PlayerRecord& p) { p.forest_fights = 31999; }, "Y", {{100, 1}},
         {"  You GAIN 3 Forest Fights!"},
         [](PlayerRecord& p) { p.forest_fights = 32000; }},
        {"swept away with every coin and gem", event_creek, rich, "Y", {{100, 60}},
         {"  You LOSE 1,234 Gems!", "  You LOSE 56,789 Gold Coins!"},
         [](PlayerRecord& p) { p.gems = 0; p.gold = 0; }},
        {"the fish's bite costs at least 1 charm", event_creek, rich, "Y", {{100, 76}},
         {"  Oops!  You look silly and weird now.", "  You LOSE 1 Charm points!"},
         [](PlayerRecord& p) { p.charm = 9; }},
        {"and at most 40", event_creek, [](PlayerRecord& p) { p.charm = 5000; }, "Y",
         {{100, 100}}, {"  You LOSE 40 Charm points!"},
         [](PlayerRecord& p) { p.charm = 4960; }},
        {"no charm, nothing to lose", event_creek, [](PlayerRecord& p) { p.charm = 0; }, "Y",
         {{100, 80}}, {"  You LOSE 0 Charm points!"}, [](PlayerRecord&) {}},
    });
}

// The first scripted draw picks the monster. The vampire case keeps the fixture's defence of 18,
// which gains 1.
TEST(ForestMonster, NamesTheMonsterAndGainsDefence) {
    play_cases({
        {"a wildcat, 3.25% of 400", event_forest_monster,
         [](PlayerRecord& p) { p.defence = 400; }, "", {{4, 1}},
         {"It is a mutant Wildcat!", "You feel more protected by your Leather Vest now.",
          "  You GAIN 13 Defense points!"},
         [](PlayerRecord& p) { p.defence = 413; }},
        {"a zombie, capped at 25", event_forest_monster,
         [](PlayerRecord& p) { p.defence = 5000; }, "", {{4, 4}},
         {"It is a scary Zombie!", "  You GAIN 25 Defense points!"},
         [](PlayerRecord& p) { p.defence = 5025; }},
        {"a wolf at the ceiling", event_forest_monster,
         [](PlayerRecord& p) { p.defence = 32000; }, "", {{4, 2}},
         {"It is a wild Wolf!", "  You GAIN 0 Defense points!"}, [](PlayerRecord&) {}},
        {"a vampire", event_forest_monster, [](PlayerRecord&) {}, "", {{4, 3}},
         {"It is a hungry Vampire!", "  You GAIN 1 Defense points!"},
         [](PlayerRecord& p) { p.defence = 19; }},
    });
}

// No draws are scripted, because the rock scene makes none.
TEST(Rock, BruisesCostDefence) {
    play_cases({
        {"3%, at least 1", event_rock, [](PlayerRecord& p) { p.defence = 18; }, "", {},
         {"You're going down a path..", "   You LOSE 1 Defense points!"},
         [](PlayerRecord& p) { p.defence = 17; }},
        {"at most 40", event_rock, [](PlayerRecord& p) { p.defence = 2000; }, "", {},
         {"   You LOSE 40 Defense points!"}, [](PlayerRecord& p) { p.defence = 1960; }},
        {"not below 0", event_rock, [](PlayerRecord& p) { p.defence = 0; }, "", {},
         {"   You LOSE 0 Defense points!"}, [](PlayerRecord&) {}},
    });
}

// The sinkhole's edges 25/26, 50/51 and 85/86 are used as rolls. Expected gold is written as the
// fixture's 1500 plus the find, and expected gems and charm as its 6 and 9 plus the gain.
TEST(Sinkhole, FindsWhatTheDrawSays) {
    // Builds a set-up that changes only the level, so gold finds can be tried at different levels.
    const auto level = [](int n) { return [n](PlayerRecord& p) { p.level = static_cast<std::int16_t>(n); }; };
    play_cases({
        {"leaving it alone", event_sinkhole, [](PlayerRecord&) {}, "N", {},
         {"  Do you want to reach in for the shiny object?", "  [Y/n] N"}, [](PlayerRecord&) {}},
        {"seven gems", event_sinkhole, [](PlayerRecord&) {}, "Y", {{100, 1}, {3, 2}},
         {"You reach in and grab ..... 7 beautiful GEMS! "},
         [](PlayerRecord& p) { p.gems = 13; }},
        {"ten gems up to the ceiling", event_sinkhole, [](PlayerRecord& p) { p.gems = 31995; },
         "Y", {{100, 25}, {3, 3}}, {"You reach in and grab ..... 10 beautiful GEMS! "},
         [](PlayerRecord& p) { p.gems = 32000; }},
        {"gold at level 12", event_sinkhole, level(12), "Y", {{100, 26}},
         {"You reach in and grab ..... 24 1,000-dollar Gold Coins!"},
         [](PlayerRecord& p) { p.gold = 1500 + 24000; }},
        {"gold at level 1 says two", event_sinkhole, level(1), "Y", {{100, 50}},
         {"You reach in and grab ..... two 1,000-dollar Gold Coins! "},
         [](PlayerRecord& p) { p.gold = 1500 + 2000; }},
        {"gold up to its ceiling", event_sinkhole,
         [](PlayerRecord& p) { p.level = 12; p.gold = 1999990000; }, "Y", {{100, 40}},
         {"You reach in and grab ..... 24 1,000-dollar Gold Coins!"},
         [](PlayerRecord& p) { p.gold = 2000000000; }},
        // Stored values at the ends of their fields: the sum is taken wide
        // and kept within the field, never wrapped round.
        {"gold at the bottom of its field", event_sinkhole,
         [](PlayerRecord& p) { p.level = -32768; p.gold = INT32_MIN; }, "Y", {{100, 26}},
         {"You reach in and grab ..... -65536 1,000-dollar Gold Coins!"},
         [](PlayerRecord& p) { p.gold = INT32_MIN; }},
        {"the necklace", event_sinkhole, [](PlayerRecord&) {}, "Y", {{100, 51}},
         {"You reach in and grab .....a strange, glowing Diamond Necklace!",
          "  You GAIN 5 Charm Points!"},
         [](PlayerRecord& p) { p.charm = 14; }},
        {"mud", event_sinkhole, [](PlayerRecord&) {}, "Y", {{100, 85}},
         {"You reach in and grab ..... a handful of mud and rocks."}, [](PlayerRecord&) {}},
        {"the bottle heals", event_sinkhole, [](PlayerRecord&) {}, "Y", {{100, 86}, {2, 1}},
         {"You reach in and grab .....a small, yellow bottle.",
          "  You feel much better!  Your wounds were HEALED!"},
         [](PlayerRecord& p) { p.hit_points = 50; }},
        {"the bottle at full hit points", event_sinkhole,
         [](PlayerRecord& p) { p.hit_points = 50; }, "Y", {{100, 100}, {2, 1}},
         {" You feel no different after finishing it."}, [](PlayerRecord&) {}},
        {"the bottle makes sick", event_sinkhole,
         [](PlayerRecord& p) { p.hit_points = 200; }, "Y", {{100, 90}, {2, 2}},
         {"  You LOSE 5 Hit-Points!"}, [](PlayerRecord& p) { p.hit_points = 195; }},
        {"sick at 1 hit point loses nothing", event_sinkhole,
         [](PlayerRecord& p) { p.hit_points = 1; }, "Y", {{100, 90}, {2, 2}},
         {"  You LOSE 0 Hit-Points!"}, [](PlayerRecord&) {}},
    });
}

// A 16-bit stat at the far end of its field's range (a damaged or edited
// record) meeting a gain of the other sign: the gain is shown as the scene
// works it out, and the sum is stored held inside the field's range
// instead of wrapping round to the other sign.
TEST(ForestEvents, ExtremeStoredValuesStayInsideTheirFields) {
    // The ends of a 16-bit field: the lowest and highest values a stored stat can hold.
    constexpr std::int16_t LOW16 = std::numeric_limits<std::int16_t>::min();
    constexpr std::int16_t HIGH16 = std::numeric_limits<std::int16_t>::max();
    // In each case the shown figure is negative, for example 3% of -32768 defence is -983. Yet the
    // listed changes leave that stat where it was, with only the ravine's hit points moving.
    play_cases({
        {"the ravine's negative share of a lowest defence", event_ravine,
         [](PlayerRecord& p) { p.attack = HIGH16; p.defence = LOW16; p.hit_points = 40; }, "", {},
         {"  You LOSE -983 Strength points!"},
         [](PlayerRecord& p) { p.hit_points = 38; }},
        {"the dogs' negative share of the lowest strength", event_rabid_dogs,
         [](PlayerRecord& p) { p.attack = LOW16; }, "", {},
         {"  You GAIN -983 Strength points!"}, [](PlayerRecord&) {}},
        {"the fish's negative loss from the highest charm", event_creek,
         [](PlayerRecord& p) { p.charm = HIGH16; }, "Y", {{100, 76}},
         {"  You LOSE -767 Charm points!"}, [](PlayerRecord&) {}},
        {"the monster's negative share of the lowest defence", event_forest_monster,
         [](PlayerRecord& p) { p.defence = LOW16; }, "", {{4, 1}},
         {"  You GAIN -1,065 Defense points!"}, [](PlayerRecord&) {}},
    });
}

TEST(ForestEvents, EachEndsWithThePause) {
    // Only the four scenes that ask nothing; the creek and the sinkhole would stop at their yes/no
    // prompt first.
    for (void (*scene)(Door&) : {event_ravine, event_rabid_dogs, event_forest_monster, event_rock}) {
        EventsFixture f;
        // Not strict, so the monster's draw needs no script.
        f.pc.random.strict = false;
        // No key typed ahead: the scene stops at the pause until one comes.
        f.pc.waiter.limit_ms = 1000;
        // With no keys queued and waiting capped at 1000 ms, the run ends early instead of
        // returning normally.
        auto end = f.run(scene);
        ASSERT_TRUE(end.has_value());
        // The run must end stalled, with exactly one pause prompt written before it.
        EXPECT_EQ(platform::testing::STALLED, end->code);
        EXPECT_EQ(1, f.count("<MoRE>"));
    }
}

}  // namespace
}  // namespace module
