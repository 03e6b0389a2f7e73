// The stats screen: the caller's character in two aligned columns, then
// marriage, children, horse, fairy and skills.
#include <string>

#include "module/format.h"
#include "module/game_ops.h"

namespace module {
namespace {

// Width of the left value column; the right label starts right after it.
constexpr int LEFT_WIDTH = 18;

// One row: the left value is padded to 18 visible characters (measured
// without colour codes), so the right column lines up.
void stats_row(Door& d, const char* left_label, const std::string& left_value,
               const std::string& right) {
    // The label and value go out together; only the value's visible length decides the padding, so
    // colour codes inside it, such as a coded weapon name, take up no width.
    write_coded(d.con, left_label + left_value, NO_LINE_END);
    // Example: "1,234,567" is 9 visible characters, so 9 spaces follow it. A value of 18
    // characters or more gets no padding, and the right column is pushed out of line.
    console::write_text(d.con, spaces(LEFT_WIDTH - static_cast<int>(strip_codes(left_value).size())));
    write_coded(d.con, right, LINE_END);
}

// pad is the width left for the skill level; the spaces written are pad minus the level's digit
// count, so Death Knight level 2 gets 11 spaces and Thieving level 10 gets 14.
struct SkillColumn { const char* label; int pad; };
constexpr SkillColumn SKILL_COLUMNS[] = {
    {"`0  Death Knight Skills: `!", 12},
    {"`0  Mystical Skills: `!", 16},
    {"`0  Thieving Skills: `!", 16},
};
// Indexed by skill_class - 1, so only classes 1 to 3 name a skill.
constexpr const char* SKILL_NAMES[] = {"`%Death Knight", "`%Mystical", "`%Thieving"};

}  // namespace

void show_stats(Door& d) {
    const PlayerRecord& p = d.ses.player;
    write_line(d.con, "");
    console::clear_screen(d.con);
    write_coded(d.con, "`%  " + p.name + "`0's Stats...", LINE_END);
    std::string rule = "`2";
    // 37 pairs plus the closing "-" give a rule 75 characters wide.
    for (int i = 0; i < 37; ++i) rule += "-=";
    write_coded(d.con, rule + "-", LINE_END);

    auto n = format_number;
    stats_row(d, "`0  Experience   : `!", n(p.experience),
              "`0Forest Searches    : `!" + n(d.ses.daily.searches_left));
    stats_row(d, "`0  Level        : `!", n(p.level),
              "`0HitPoints          :(`!" + n(p.hit_points) + "`0 of `!" + n(p.max_hit_points) +
                  "`0)");
    stats_row(d, "`0  Forest Fights: `!", n(p.forest_fights),
              "`0Player Fights Left : `!" + n(p.player_fights));
    stats_row(d, "`0  Gold in Hand : `!", n(p.gold), "`0Gold In Bank       : `!" + n(p.bank));
    stats_row(d, "`0  Weapon       : `!", p.weapon_name,
              "`0Attack Strength    : `!" + n(p.attack));
    stats_row(d, "`0  Armour       : `!", p.armour_name,
              "`0Defensive Strength : `!" + n(p.defence));
    stats_row(d, "`0  Charm        : `!", n(p.charm), "`0Gems               : `!" + n(p.gems));

    // The name is the one find_spouse filled in when the player was read; an empty name means not
    // married.
    if (!d.game.spouse_name.empty()) {
        write_line(d.con, "");
        write_coded(d.con, "`0  You are married to `!" + d.game.spouse_name + "`0.", LINE_END);
    }
    if (p.children > 0) {
        write_line(d.con, "");
        write_coded(d.con,
                    "`0  You have `!" + plain_number(p.children) +
                        (p.children == 1 ? "`0 Child." : "`0 Children."),
                    LINE_END);
    }
    // Only a value of exactly 1 counts as owning a horse.
    if (p.horse == 1) {
        write_line(d.con, "");
        write_coded(d.con, "`0  You own a `%Horse`0.", LINE_END);
    }
    // The fairy comes from the drop file's state and, unlike the lines above, has no blank line
    // before it.
    if (d.ses.drop.has_fairy) write_coded(d.con, "`0  You have a `#Fairy `0with you.", LINE_END);

    write_line(d.con, "");
    for (std::size_t i = 0; i < 3; ++i) {
        // A skill with neither a level nor any uses today is left out, along with its row.
        if (p.skill_level[i] <= 0 && p.skill_uses[i] <= 0) continue;
        const std::string level = plain_number(p.skill_level[i]);
        write_coded(d.con, SKILL_COLUMNS[i].label + level, NO_LINE_END);
        console::write_text(d.con, spaces(SKILL_COLUMNS[i].pad - static_cast<int>(level.size())));
        write_coded(d.con, "`0Uses Today: (`!" + plain_number(p.skill_uses[i]) + "`0)", LINE_END);
    }

    write_line(d.con, "");
    write_coded(d.con, "`!  You are currently interested in the ", NO_LINE_END);
    // Any other class writes nothing between the two halves, which leaves two spaces in "the
    // Skills.".
    if (p.skill_class >= 1 && p.skill_class <= 3) {
        write_coded(d.con, SKILL_NAMES[p.skill_class - 1], NO_LINE_END);
    }
    write_coded(d.con, "`! Skills.", LINE_END);
    write_line(d.con, "");
    // Waits for a key before the caller's next screen.
    console::more_prompt(d.con);
}

}  // namespace module
