// The lost child of the forest: adopted, taken to the orphanage once a
// limit is met, or left behind. Adoptions are limited to 4 in one run of
// the module and to 30 children in all; every outcome makes the news.
#include <algorithm>
#include <string>

#include "module/arith.h"
#include "module/events.h"
#include "module/format.h"
#include "module/game_ops.h"
#include "module/news.h"

namespace module {
namespace {

// An adoption needs p.children below this; at or above it, every yes goes to the Orphanage under
// the town law.
constexpr std::int32_t MAX_CHILDREN = 30;
// Adoptions in this run are counted from d.game.start_children, the number of children the caller
// had when the run began.
constexpr std::int32_t ADOPTIONS_PER_RUN = 4;

// Picked by a 1-based draw of 1 to 8 through child_of_draw; boys and girls alternate, so every
// even draw is a girl.
constexpr Child CHILDREN[] = {
    {"Chris", false},   {"Karen", true},    {"Glenn", false},   {"Suzanne", true},
    {"Charlie", false}, {"Pamela", true},   {"Michael", false}, {"Victoria", true},
};

// Copies a view from child_word or player_word into a std::string so it can be joined with +.
std::string word(std::string_view w) { return std::string(w); }

// The reward for kindness to an orphan: 5% of the experience, at most
// 50,000.
std::int32_t kindness_experience(PlayerRecord& p) {
    // 5% of the experience, passed through clamp_change with a ceiling of 2,000,000,000 and a
    // floor of 0, then held to 50,000: 3,400 gives 170, while 2,000,000 gives 100,000, held to
    // 50,000.
    const std::int32_t change = std::min(
        clamp_change(p.experience, percent_of(p.experience, 0.05), 2000000000, 0, Direction::UP),
        50000);
    // The same amount is returned so the message shows exactly what was added.
    p.experience = add_within(p.experience, change);
    return change;
}

void meet_the_child(Door& d, const Child& child) {
    // Forms 1 and 2 of child_word give he or she and him or her, by the child's sex.
    const std::string he = word(child_word(1, child.girl));
    const std::string him = word(child_word(2, child.girl));
    blank(d);
    say(d, "`#Deep in the forest you hear someone crying.  Following the sound,");
    say(d, "`#you find a small cave, and inside it one of the `@Lost Children!");
    blank(d);
    say(d, "`2  \"Where are your parents?\" you gently ask " + him + ".");
    say(d, "`2  \"They were killed by the `@Morvath`2,\" " + he + " replies.");
    // The name takes the `% colour of its line, with no code of its own.
    say(d, "`%  \"My name is " + std::string(child.name) + ",\" " + he + " `%adds.");
    blank(d);
}

void town_ordinance(Door& d, const Child& child) {
    PlayerRecord& p = d.ses.player;
    const std::string him = word(child_word(2, child.girl));
    blank(d);
    say(d, "`#  Then you remember the new Town Ordinance the Council passed:");
    say(d, "`#  \"No one may adopt more than `@4 Kids per Day.`#\"");
    blank(d);
    say(d, "`2  You lead " + std::string(child.name) + " to the cave's exit and point " + him);
    say(d, "`2  down the road that leads to the Orphanage.");
    blank(d);
    // The child is not adopted here: children is unchanged and only experience rises.
    const std::int32_t gain = kindness_experience(p);
    say(d, "`!  For your kindness to orphans, you `#GAIN " + format_number(gain) +
               " `9Experience points!");
}

void adopt(Door& d, const Child& child) {
    PlayerRecord& p = d.ses.player;
    const std::string him = word(child_word(2, child.girl));
    // Only sex 0 and sex 5 get an opening line; any other value goes straight on to the rest of
    // the scene.
    if (p.sex == 0)
        say(d, "`%  You take pity on `2" + std::string(child.name) + " `%and adopt `$" + him + ".");
    else if (p.sex == 5)
        say(d, "`%  Your maternal instincts kick in, and you adopt `2" + std::string(child.name) +
                   ".");
    say(d, "`2  You help your new `$child `2out of the `@Forest, `2and");
    say(d, "`2  quickly take `%" + him + " `2to a friend's house.");
    blank(d);
    say(d, std::string(child.girl ? "`$  You just `#GAINED a new `$Daughter, `9"
                                  : "`$  You just `#GAINED a new `$Son, `9") +
               p.name + "`$!");
    // Only this outcome raises children, so the next meeting's checks against the run's count and
    // the lifetime limit see it.
    p.children = add_within(p.children, 1);
    append_news(d.os, d.ses.config.host_dir, NEWS_FILE,
                news_child_adopted(p.name, p.sex, child.name, child.girl));
}

// Reached once children is 30 or more, however many were adopted in this run.
void town_law(Door& d, const Child& child) {
    PlayerRecord& p = d.ses.player;
    const std::string he = word(child_word(1, child.girl));
    const std::string him = word(child_word(2, child.girl));
    blank(d);
    say(d, "`#  But you remember the new Town Law of the Realm:");
    say(d, "`#  \"No one may adopt more than `#30 kids.`#\"");
    say(d, "`2  You take " + him + " to the edge of the forest, and tell " + him);
    say(d, "`2  where " + he + " can get cleaned up and fed.");
    blank(d);
    say(d, "`!  The Realm's Orphanage will find a good home for `$" + him + ".");
    say(d, "`2  You feel sorry for " + std::string(child.name) + ",");
    say(d, "`2  but there is nothing else you can do.");
    blank(d);
    const std::int32_t gain = kindness_experience(p);
    say(d, "`$  Still, you `#GAIN `@" + format_number(gain) +
               " `2Experience points `$for your kindness.");
}

void abandon(Door& d, const Child& child) {
    PlayerRecord& p = d.ses.player;
    blank(d);
    say(d, "`2You comfort `$" + std::string(child.name) + " `2but you feel guilty");
    say(d, "`2about leaving " + word(child_word(2, child.girl)) + " `2alone in the `3Forest.");
    blank(d);
    // The news is written before the charm draw, so a refusal makes the news whether or not charm
    // is lost.
    append_news(d.os, d.ses.config.host_dir, NEWS_FILE,
                news_child_abandoned(p.name, p.sex, child.name));
    say(d, "`#Shame on you for abandoning a poor orphan!");
    // Worked out before the draw: 6% of charm with a floor of 0, at most 200. 100 charm gives 6,
    // and 10,000 gives 600, held to 200.
    const std::int32_t loss = std::min(
        clamp_change(p.charm, percent_of(p.charm, 0.06), 32000, 0, Direction::DOWN), 200);
    // Only a draw of 2 out of 1 to 3 takes the charm; on 1 or 3 nothing more is said.
    if (platform::draw(d.os.random, 3) == 2) {
        say(d, "`@  You LOSE " + format_number(loss) + " Charm points!");
        p.charm = subtract_within(p.charm, loss);
    }
    blank(d);
}

}  // namespace

// draw must be 1 to 8; it selects CHILDREN[draw - 1].
Child child_of_draw(std::uint32_t draw) { return CHILDREN[draw - 1]; }

// form 1 to 4 picks the row (he, him, His, son), and girl picks the second column.
std::string_view child_word(int form, bool girl) {
    static constexpr std::string_view WORDS[4][2] = {
        {"he", "she"}, {"him", "her"}, {"His", "Her"}, {"son", "daughter"}};
    return WORDS[form - 1][girl ? 1 : 0];
}

// form 1 to 3 picks the row; sex 0 gives the first word and any other value the second.
std::string_view player_word(int form, std::uint8_t sex) {
    static constexpr std::string_view WORDS[3][2] = {{"he", "she"}, {"He", "She"}, {"His", "Her"}};
    return WORDS[form - 1][sex == 0 ? 0 : 1];
}

// One draw of 8 picks the child. A Y leads to one of three outcomes and any other answer to
// abandonment; every path ends at the More prompt.
void event_lost_child(Door& d) {
    PlayerRecord& p = d.ses.player;
    const Child child = child_of_draw(platform::draw(d.os.random, 8));
    meet_the_child(d, child);
    say(d, "`$  You feel sorry for the orphaned child.");
    say_on(d, "`$  Will you adopt `@" + std::string(child.name) + " `$and take `9" +
                  word(child_word(2, child.girl)) + " `$home?");
    if (console::ask_yes_no(d.con) == 'Y') {
        // Only an adoption clears this; the ordinance and the law both send the child to the
        // Orphanage and make that news.
        bool to_orphanage = true;
        // The ordinance applies only when exactly 4 have been adopted this run and the total is
        // under 30: starting at 10, the fifth yes at 14 meets it. At 30 or more the law applies
        // instead, whatever this run's count.
        if (p.children < MAX_CHILDREN && p.children == d.game.start_children + ADOPTIONS_PER_RUN)
            town_ordinance(d, child);
        else if (p.children < MAX_CHILDREN) {
            adopt(d, child);
            to_orphanage = false;
        } else
            town_law(d, child);
        blank(d);
        if (to_orphanage)
            append_news(d.os, d.ses.config.host_dir, NEWS_FILE,
                        news_child_orphanage(p.name, child.name, child.girl));
    } else {
        abandon(d, child);
    }
    console::more_prompt(d.con);
}

}  // namespace module
