// The frame around the forest: the way from the open door to the forest
// menu (intro line, the caller's records, title screen, the too-tired
// check, the signpost) and the exit event on the way out.
#pragma once

#include "module/door.h"

namespace module {

// From the open door to the forest menu; ends in forest_menu or in
// quit_to_host, never returns.
[[noreturn]] void begin_trip(Door& d);
// The day check and the caller's daily record, the ANSI splash for ANSI
// callers, then the title with the sysop's name and BBS. Seeds the random
// generator from the clock.
void title_screen(Door& d);
// The ANSI picture shown before the title.
void glombery_splash(Door& d);
// The horse or fairy that may be lost or gained on the way out.
void exit_event(Door& d);

}  // namespace module
