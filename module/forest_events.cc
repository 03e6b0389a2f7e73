// The six small scenes of a forest search: the ravine, the rabid dogs, the
// creek, the forest monster, the rock and the sinkhole. Each tells its
// story, may ask one question, and moves a value of the character by a
// clamped, capped percentage.
#include <algorithm>
#include <string>

#include "module/arith.h"
#include "module/events.h"
#include "module/format.h"
#include "module/game_ops.h"

namespace module {
namespace {

// Highest value a 16-bit stat may reach in these scenes. A gain that would pass it shrinks so the
// sum lands on it: 31990 strength gains 10, not the 30 the cap would allow.
constexpr std::int32_t STAT_CEILING = 32000;
// Gold's own ceiling, used only by the sinkhole's gold find.
constexpr std::int32_t GOLD_CEILING = 2000000000;

// How far a 16-bit stat may move, inside the stat ceiling and a floor.
std::int32_t stat_gain(std::int32_t current, std::int32_t change) {
    return clamp_change(current, change, STAT_CEILING, 0, Direction::UP);
}
// The floor is the lowest value the loss may leave. It is 1 for strength and hit points, so
// neither is ever taken to zero here, and 0 for defence and charm.
std::int32_t stat_loss(std::int32_t current, std::int32_t change, std::int32_t floor) {
    return clamp_change(current, change, STAT_CEILING, floor, Direction::DOWN);
}

// Every scene ends the same way: an empty line and the pause.
void end_scene(Door& d) {
    blank(d);
    console::more_prompt(d.con);
}

// Writes "." count times, each after a wait of ms.
void dots(Door& d, int count, int ms) {
    for (int i = 0; i < count; ++i) {
        pause_ms(d, ms);
        console::write_text(d.con, ".");
    }
}

void sinkhole_gems(Door& d, PlayerRecord& p) {
    static constexpr std::int32_t COUNTS[] = {4, 7, 10};
    // draw gives 1 to n, hence the -1. A draw of 2 finds 7 gems.
    const std::int32_t count = COUNTS[platform::draw(d.os.random, 3) - 1];
    say(d, " `#" + plain_number(count) + " beautiful `%GEMS! ");
    // The clamped gain is stored, not the raw count. 31995 gems with 10 found end at 32000,
    // although the line shows 10.
    p.gems = add_within(p.gems, stat_gain(p.gems, count));
}

void sinkhole_gold(Door& d, PlayerRecord& p) {
    if (p.level == 1)
        say(d, " `!two `$1,000-dollar Gold Coins! ");
    else
        say(d, "`! " + plain_number(p.level * 2) + " `#1,000-dollar `$Gold Coins!");
    // Widened to 32 bits before the multiply. Level 12 finds 24,000 gold, which the line shows as
    // 24 thousand-dollar coins.
    const std::int32_t found = std::int32_t{p.level} * 2000;
    // Gold is held under its own ceiling, not the stat one. 1,999,990,000 plus 24,000 lands on
    // 2,000,000,000.
    p.gold = add_within(p.gold, clamp_change(p.gold, found, GOLD_CEILING, 0, Direction::UP));
}

void sinkhole_necklace(Door& d, PlayerRecord& p) {
    say(d, "a strange, glowing `$Diamond Necklace!");
    say(d, "`%You put it on, and feel far more attractive already.");
    // A fixed 5, held under the stat ceiling. The line shows the gain that is actually applied.
    const std::int32_t change = stat_gain(p.charm, 5);
    blank(d);
    say(d, "`9  You `#GAIN " + format_number(change) + " `9Charm Points!");
    p.charm = add_within(p.charm, change);
}

void sinkhole_bottle(Door& d, PlayerRecord& p) {
    say(d, "`2a small, yellow bottle.");
    say(d, "`%Inside it a green liquid sloshes about and bubbles.");
    blank(d);
    say(d, "`#Feeling brave, you pull the cork and drink it all down.");
    // Even odds. A draw of 1 heals fully, or changes nothing at full hit points. A draw of 2 makes
    // the character sick.
    if (platform::draw(d.os.random, 2) == 1) {
        if (p.hit_points < p.max_hit_points) {
            say(d, "`$  You feel much better!  `%Your `#wounds `%were `@HEALED!");
            p.hit_points = p.max_hit_points;
        } else {
            say(d, "`% You feel no different after finishing it.");
        }
        return;
    }
    // 2.5% of hit points, never taking the last one: 200 loses 5, and 1 loses 0.
    const std::int32_t change = stat_loss(p.hit_points, percent_of(p.hit_points, 0.025), 1);
    say(d, "`!Your stomach churns; you feel sick and throw up in the bushes.");
    p.hit_points = subtract_within(p.hit_points, change);
    blank(d);
    say(d, "`@  You `%LOSE `!" + plain_number(change) + " `@Hit-Points!");
}

void creek_endurance(Door& d, PlayerRecord& p) {
    say(d, "`9The cool, fresh water restores your endurance!");
    // The line always says 3, but the stored gain is clamped, so 31999 fights gain only 1.
    say(d, "`$  You `#GAIN `%3 `$Forest Fights!");
    p.forest_fights = add_within(p.forest_fights, stat_gain(p.forest_fights, 3));
}

void creek_swept_away(Door& d, PlayerRecord& p) {
    say(d, "`@You lose your footing, fall in, and are swept downstream!");
    blank(d);
    say(d, "`!When you finally crawl out onto the bank, your pockets are empty:");
    say(d, "`2all of your gold and gems fell out in the water.");
    blank(d);
    say(d, "`%  You `#LOSE `%" + format_number(p.gems) + " `%Gems`@!");
    say(d, "`%  You `#LOSE `%" + format_number(p.gold) + " `%Gold Coins`@!");
    // Zeroed only after both loss lines, so those lines show the amounts that were held.
    p.gems = 0;
    p.gold = 0;
    blank(d);
}

void creek_fish(Door& d, PlayerRecord& p) {
    say(d, "`0A big fish leaps out of the water and bites you on the nose!");
    blank(d);
    say(d, "  `@Oops!  `%You look silly and `!weird `%now.");
    // The share is first held under the ceiling, as a gain would be, and
    // only then under the floor.
    std::int32_t change = std::min(stat_gain(p.charm, percent_of(p.charm, 0.03)), 40);
    // The floor of 0 is applied second. Charm 0 loses nothing. With 32767 charm, the ceiling turns
    // the 3% share of 983 into -767, which then passes both the cap and the floor.
    change = stat_loss(p.charm, change, 0);
    blank(d);
    say(d, "`#  You `@LOSE `%" + format_number(change) + " `@Charm points!");
    p.charm = subtract_within(p.charm, change);
}

}  // namespace

void event_ravine(Door& d) {
    PlayerRecord& p = d.ses.player;
    blank(d);
    say(d, "`0As you go down a forest path, you trip over a fallen tree");
    say(d, "`0and tumble head over heels into a steep ravine!");
    pause_ms(d, 1000);
    say(d, "  ...");
    blank(d);
    say(d, "`%Luckily the fall is short, and you land in a pile of dead leaves.");
    say(d, "`#But a broken branch has stuck itself in your leg!");
    say(d, "`#Gritting your teeth, you pull it out.");
    blank(d);
    say(d, "`%The climb back up to the path leaves you weak.");
    blank(d);
    // The strength loss is a share of defence, not of attack.
    const std::int32_t strength = std::min(stat_loss(p.attack, percent_of(p.defence, 0.03), 1), 60);
    // With attack 5 and defence 3000, the share is 90, the cap cuts it to 60, and the floor of 1
    // leaves a loss of 4.
    say(d, "`0  You `#LOSE `%" + format_number(strength) + " `0Strength points!");
    p.attack = subtract_within(p.attack, strength);
    // 5% of current hit points with a floor of 1: 40 loses 2, and 400 loses 20.
    const std::int32_t blood = stat_loss(p.hit_points, percent_of(p.hit_points, 0.05), 1);
    say(d, "`0  You `#LOSE `%" + format_number(blood) + " `#Hit Points `0from blood loss!");
    p.hit_points = subtract_within(p.hit_points, blood);
    end_scene(d);
}

void event_rabid_dogs(Door& d) {
    PlayerRecord& p = d.ses.player;
    blank(d);
    say(d, "`0You run into some `@Rabid Dogs`0!");
    say(d, "`3Snarling and foaming, the whole pack leaps at you!");
    pause_ms(d, 500);
    blank(d);
    say(d, "`@Sharp teeth snap shut an inch from your arm!");
    say(d, "`3You fight them off one by one, and the last dog falls dead.");
    blank(d);
    say(d, "`%  You suddenly feel `9Stronger.");
    // 3% of strength, capped at 30. At 2000 the share is 60, so the gain is 30.
    const std::int32_t gain = std::min(stat_gain(p.attack, percent_of(p.attack, 0.03)), 30);
    say(d, "`$  You `#GAIN `%" + format_number(gain) + " `$Strength points!");
    p.attack = add_within(p.attack, gain);
    blank(d);
    say(d, "`%Your expertise with your `@" + p.weapon_name + " `%increases.");
    end_scene(d);
}

void event_creek(Door& d) {
    PlayerRecord& p = d.ses.player;
    blank(d);
    say(d, "`!You come across a small Creek!");
    say(d, "`!The water looks clear and cold, and you are a bit thirsty.");
    blank(d);
    say_on(d, "`2  Do you want to take a drink?");
    // N returns before any draw, so walking away uses no random number.
    if (console::ask_yes_no(d.con) == 'N') {
        say(d, "`0You walk back to the path, still thirsty.");
        blank(d);
        end_scene(d);
        return;
    }
    say_on(d, "`!  You bend down to take a drink and `#");
    console::write_text(d.con, ".");
    pause_ms(d, 500);
    console::write_text(d.con, ".");
    pause_ms(d, 500);
    console::write_line(d.con, ". ");
    pause_ms(d, 500);
    blank(d);
    // Roll 1 to 100. Up to 50 restores endurance, 51 to 75 sweeps everything away, and 76 and over
    // is the fish.
    const std::uint32_t roll = platform::draw(d.os.random, 100);
    if (roll <= 50)
        creek_endurance(d, p);
    else if (roll <= 75)
        creek_swept_away(d, p);
    else
        creek_fish(d, p);
    blank(d);
    end_scene(d);
}

void event_forest_monster(Door& d) {
    static constexpr std::string_view MONSTERS[] = {"a mutant Wildcat", "a wild Wolf",
                                                    "a hungry Vampire", "a scary Zombie"};
    PlayerRecord& p = d.ses.player;
    // A draw of 1 to 4 picks the name, which only colours the story.
    const std::string_view monster = MONSTERS[platform::draw(d.os.random, 4) - 1];
    blank(d);
    say(d, "`3You run into a `@Forest Monster`3!");
    say(d, "`3It is `$" + std::string(monster) + "!");
    say(d, "`3It fights well!");
    pause_ms(d, 500);
    blank(d);
    say(d, "`@It almost hits you!");
    say(d, "`3With one mighty blow to its head, you kill the beast.");
    blank(d);
    say(d, "`%You feel more protected by your `$" + p.armour_name + " `%now.");
    // 3.25% of defence, capped at 25: 400 gains 13, 5000 gains 25, and 32000 gains 0 at the
    // ceiling.
    const std::int32_t gain = std::min(stat_gain(p.defence, percent_of(p.defence, 0.0325)), 25);
    say(d, "`$  You `#GAIN " + format_number(gain) + " `$Defense points!");
    p.defence = add_within(p.defence, gain);
    end_scene(d);
}

void event_rock(Door& d) {
    PlayerRecord& p = d.ses.player;
    blank(d);
    say_on(d, "`#You're going down a path");
    dots(d, 2, 500);
    pause_ms(d, 500);
    blank(d);
    say(d, "`@Suddenly you trip over a rock and fall flat on your face!");
    blank(d);
    say(d, "`!Nothing seems to be broken,");
    say(d, "`!but your whole body is bruised and sore.");
    blank(d);
    // A floor of 0 and a cap of 40: 18 defence loses 1, 2000 loses 40, and 0 loses nothing.
    const std::int32_t loss = std::min(stat_loss(p.defence, percent_of(p.defence, 0.03), 0), 40);
    say(d, "`@   You `#LOSE `%" + format_number(loss) + " `@Defense points!");
    p.defence = subtract_within(p.defence, loss);
    end_scene(d);
}

void event_sinkhole(Door& d) {
    PlayerRecord& p = d.ses.player;
    blank(d);
    say(d, "`9A little creek runs into a large sinkhole beside the path,");
    say(d, "`9and something shiny glints at the bottom of it.");
    blank(d);
    say(d, "`!  Do you want to reach in for the `%shiny object?");
    // Declining skips every draw, but the scene still ends with the pause.
    if (console::ask_yes_no(d.con) == 'N') {
        say(d, "`9You leave the shiny object where it lies and move on.");
        end_scene(d);
        return;
    }
    blank(d);
    say_on(d, "`%You reach in and grab ");
    dots(d, 5, 500);
    pause_ms(d, 500);
    // Roll 1 to 100. 1–25 finds gems, 26–50 gold, 51–70 the necklace, 71–85 mud, and 86–100 the
    // bottle. The gems and the bottle each make one more draw inside.
    const std::uint32_t roll = platform::draw(d.os.random, 100);
    if (roll <= 25)
        sinkhole_gems(d, p);
    else if (roll <= 50)
        sinkhole_gold(d, p);
    else if (roll <= 70)
        sinkhole_necklace(d, p);
    else if (roll <= 85)
        say(d, " `0a handful of mud and rocks.");
    else
        sinkhole_bottle(d, p);
    end_scene(d);
}

}  // namespace module
