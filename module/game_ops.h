// The game's operations that one part of the module calls in another:
// the forest events, the Glombery visit, the stats screen and the one way
// out of the game.
#pragma once

#include "module/door.h"

namespace module {

// The events of a forest search; each tells its scene, changes the
// caller's character in memory and ends with the "more" pause.
void event_ravine(Door& d);
void event_rabid_dogs(Door& d);
void event_creek(Door& d);
void event_forest_monster(Door& d);
void event_rock(Door& d);
void event_sinkhole(Door& d);
void event_genie(Door& d);
void event_lost_child(Door& d);
void event_lost_warrior(Door& d);

// Looking for the Glombery from the forest menu.
void glombery_visit(Door& d);

void forest_menu(Door& d);
void forest_search(Door& d);
void show_stats(Door& d);

// Leaves the game: exit event, write-back, termination code 0.
[[noreturn]] void quit_to_host(Door& d);

}  // namespace module
