// The game's operations that one part of the module calls in another:
// the forest events, the Glombery visit, the stats screen and the one way
// out of the game. Each section names the file that defines it.
#pragma once

#include "module/door.h"

namespace module {

// The console's output every scene uses, by its short names.
using console::LINE_END;
using console::NO_LINE_END;
using console::write_coded;
using console::write_line;

// The events of a forest search; each tells its scene, changes the
// caller's character in memory and ends with the "more" pause.
/* forest_events.cc */
void event_ravine(Door& d);
void event_rabid_dogs(Door& d);
void event_creek(Door& d);
void event_forest_monster(Door& d);
void event_rock(Door& d);
void event_sinkhole(Door& d);
/* genie.cc */
void event_genie(Door& d);
/* lost_children.cc */
void event_lost_child(Door& d);
/* lost_warrior.cc */
void event_lost_warrior(Door& d);

/* glombery_visit.cc: looking for the Glombery from the forest menu */
void glombery_visit(Door& d);

/* forest_menu.cc */
void forest_menu(Door& d);
void forest_search(Door& d);

/* stats.cc */
void show_stats(Door& d);

/* quit.cc: leaves the game: exit event, write-back, termination code 0 */
[[noreturn]] void quit_to_host(Door& d);

}  // namespace module
