// The forest's scenes beyond the nine event entry points of game_ops.h:
// the genie's skill operations, the word tables of the lost child and the
// Lost Warrior, the branches of the Glombery visit, and the few output
// helpers every scene uses. Each section names the file that defines it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "module/door.h"
#include "module/records.h"

namespace module {

/* here: the output helpers */
// A coded line with its line end; a coded text left open; an empty line;
// a wait that hands the pending output out first.
inline void say(Door& d, std::string_view coded) { console::write_coded(d.con, coded, console::LINE_END); }
inline void say_on(Door& d, std::string_view coded) { console::write_coded(d.con, coded, console::NO_LINE_END); }
inline void blank(Door& d) { console::write_line(d.con, ""); }
inline void pause_ms(Door& d, int ms) { platform::delay_ms(d.os, ms); }

/* genie.cc */
// One more (or one less) use of the skill the character is interested in,
// kept between 0 and 100. Each writes an empty line, the gain or loss line
// when a use changed, and another empty line. Returns the change: 1, 0 or
// -1. A skill_class outside 1 to 3 changes nothing.
int skill_use_gain(console::Console& c, PlayerRecord& p);
int skill_use_loss(console::Console& c, PlayerRecord& p);

/* lost_children.cc */
// The lost child drawn 1 to 8.
struct Child {
    std::string_view name;
    bool girl;
};
Child child_of_draw(std::uint32_t draw);
// 1 "he"/"she", 2 "him"/"her", 3 "His"/"Her", 4 "son"/"daughter".
std::string_view child_word(int form, bool girl);
// By the character's sex (0 male, any other female): 1 "he"/"she",
// 2 "He"/"She", 3 "His"/"Her".
std::string_view player_word(int form, std::uint8_t sex);

/* lost_warrior.cc */
// The Lost Warrior's words, forms 1 to 7; David for a female character
// (sex 5), Jasmine for any other.
std::string_view warrior_word(int form, std::uint8_t sex);
// host_dir + "MAIL" + record number + ".dat".
std::string mail_path(const std::string& host_dir, std::uint16_t player_record_number);

/* glombery_visit.cc: the branches of the Glombery visit */
void glombery_wait_in_line(Door& d);
void glombery_trees(Door& d);
void glombery_trees_outcome(Door& d);
[[noreturn]] void glombery_turn_back(Door& d);
// Asks whether to go on searching; N sets leave_menu and leave_game.
void ask_more_searches(Door& d);

}  // namespace module
