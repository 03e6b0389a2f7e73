// The genie in the sealed bottle, and the two skill-use operations its
// kiss works through. Skill uses stay between 0 and 100 here.
#include <string>

#include "module/arith.h"
#include "module/events.h"
#include "module/format.h"
#include "module/game_ops.h"

namespace module {
namespace {

// The cap on a gain; a loss stops at 0 instead.
constexpr int MAX_SKILL_USES = 100;

// Two words per class because the thief's differ: "Thieving" in gain and loss lines, "Thief" in
// the count line.
struct SkillNames {
    std::string_view use;       // in the gain and loss lines
    std::string_view count;     // in the lines that tell the new count
};
// Indexed by skill_class - 1, so only classes 1 to 3 have an entry.
constexpr SkillNames SKILL_WORDS[] = {
    {"Death Knight", "Death Knight"}, {"Mystical", "Mystical"}, {"Thieving", "Thief"}};

// Guards skill_names and selected_uses, which index by skill_class - 1 without a check; call them
// only after this returns true.
bool has_skill(const PlayerRecord& p) { return p.skill_class >= 1 && p.skill_class <= 3; }
const SkillNames& skill_names(const PlayerRecord& p) { return SKILL_WORDS[p.skill_class - 1]; }
// A reference into the record, so changes made through it land in the caller's character.
std::int8_t& selected_uses(PlayerRecord& p) { return p.skill_uses[p.skill_class - 1]; }

void genie_blessing(Door& d, PlayerRecord& p) {
    say(d, "`9  As she kisses you, a strange energy flows through your whole body!");
    skill_use_gain(d.con, p);
    say(d, "`%  You sense that your `0special abilities `$have increased.");
    blank(d);
    // Without a skill class only the general line is shown.
    if (has_skill(p))
        say(d, "`@  " + std::string(skill_names(p).count) + " `!Skill Uses `%increased to `$" +
                   plain_number(selected_uses(p)) + " points.");
    blank(d);
    // A wounded caller is healed to the full maximum; only an unhurt one gains 10 maximum hit
    // points, which add_within keeps from wrapping (the tests expect 32765 to become 32767).
    if (p.hit_points < p.max_hit_points) {
        say(d, "`$  You feel a lot better!  `%Your `#wounds `%were `@HEALED!");
        p.hit_points = p.max_hit_points;
    } else {
        say(d, "`!You suddenly feel a surge of `$Health!");
        p.max_hit_points = add_within(p.max_hit_points, 10);
    }
}

void genie_curse(Door& d, PlayerRecord& p) {
    say(d, "`%  You begin to tremble, and feel terribly weak...");
    say(d, "`#  Everything goes dark for a while.");
    const int change = skill_use_loss(d.con, p);
    say(d, "`0  Some time later you wake up, lying on the cold ground.");
    say(d, "`#  Something has happened to your magical powers!");
    blank(d);
    // The remark shows only when skill_use_loss took a point, that is when it returned -1.
    if (change == -1) {
        say(d, std::string("`#  The Genie smiles down at you.  \"This is your good day,\" ") +
                   (p.sex == 0 ? "she" : "he") + " says,");
        say(d, "`#  \"any earlier damage to your Skill Use points has been healed.\"");
    }
    blank(d);
    // A quarter by integer division, taken away through subtract_within: 12 loses 3 and becomes 9,
    // while 3 loses 3/4 = 0 and stays 3.
    p.hit_points = subtract_within(p.hit_points, p.hit_points / 4);
    say(d, "`#  You suddenly feel `%very sick, `#and less healthy.");
}

}  // namespace

// Returns 1 when a point was added, 0 when the caller has no skill class from 1 to 3 or already
// holds 100; the blank lines around it are written in every case. A count below 0 also gains: -4
// becomes -3.
int skill_use_gain(console::Console& c, PlayerRecord& p) {
    console::write_line(c, "");
    int change = 0;
    if (has_skill(p)) {
        std::int8_t& uses = selected_uses(p);
        if (uses < MAX_SKILL_USES) {
            console::write_coded(c, "`$  You `#GAIN 1 `$" + std::string(skill_names(p).use) +
                                        " Skill Use `#point!", console::LINE_END);
            change = 1;
        }
        uses = add_within(uses, change);
    }
    console::write_line(c, "");
    return change;
}

// Returns -1 when a point was taken; otherwise 0, and a count below 0 is set to 0 (-4 becomes 0)
// with no line shown. A class outside 1 to 3 changes nothing.
int skill_use_loss(console::Console& c, PlayerRecord& p) {
    console::write_line(c, "");
    int change = 0;
    if (has_skill(p)) {
        std::int8_t& uses = selected_uses(p);
        if (uses > 0) {
            console::write_coded(c, "`$  You `#LOSE 1 `$" + std::string(skill_names(p).use) +
                                        " Skill Use `#point!", console::LINE_END);
            change = -1;
        } else {
            uses = 0;
        }
        uses = add_within(uses, change);
    }
    console::write_line(c, "");
    return change;
}

void event_genie(Door& d) {
    PlayerRecord& p = d.ses.player;
    // Drawn before any text: 1 to 3 bless, 4 to 6 curse.
    const std::uint32_t k = platform::draw(d.os.random, 6);
    // The genie's pronoun follows p.sex: 0 gives she, any other value he.
    const bool genie_is_woman = p.sex == 0;
    const std::string she = genie_is_woman ? "she" : "he";
    blank(d);
    say(d, "`0While you seek adventure, something fantastic happens!");
    say(d, "`2You find a sealed bottle half buried in the moss, and pull out its stopper.");
    blank(d);
    say(d, "`$In a puff of purple smoke, a Genie pops out!");
    blank(d);
    say(d, genie_is_woman
               ? "`%You can't take your eyes off her gorgeous body.  \"Ahh,\" she says, "
               : "`%You can't take your eyes off his mighty muscles.  \"Ahh,\" he says, ");
    say(d, "`#\"Thank you for setting me free!\"");
    blank(d);
    say(d, "`$\"As your reward, I shall give you a very special kiss,\" " + she + " says.");
    say(d, "`2\"But beware: the kisses of a Genie can be dangerous.\"");
    blank(d);
    say(d, "`2\"I'll take my chances,\" you reply.  \"Kiss me!\"");
    blank(d);
    // The first of two pauses: the meeting is read before the kiss's outcome is written.
    console::more_prompt(d.con);
    if (k <= 3)
        genie_blessing(d, p);
    else
        genie_curse(d, p);
    blank(d);
    say(d, "`2When you look up again, the Genie has disappeared.");
    say(d, "`0You find your way back to the forest clearing.");
    blank(d);
    // Closes with the pause every forest event ends on, before forest_search takes a search away.
    console::more_prompt(d.con);
}

}  // namespace module
