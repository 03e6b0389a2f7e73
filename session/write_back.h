// Storing what the session changed: the caller's daily record in BERY2.DAT,
// the character in PLAYER.DAT and the host's drop file INFO.<node>.
#pragma once

#include <string>
#include <vector>

#include "session/session.h"

namespace console { struct Console; }

namespace session {

// The drop file as it is written back: eleven lines, or fourteen when the
// host's file had them; line 5 holds the minutes left now.
std::vector<std::string> drop_file_lines(const console::Console& c, const Session& s,
                                         std::int16_t minutes_left);

// In this order, each only when its file exists (nothing is created): the
// daily record and the player record under their locks, then the drop file,
// replaced in one step. The daily record goes where the caller's record is
// now: at daily_index while that still holds the caller's name, else (a
// new day was started by another node meanwhile) found by name or added at
// the end. Does nothing until the caller's records were read,
// so an end during start-up cannot write empty records over stored ones.
void session_write_back(console::Console& c, Session& s);

}  // namespace session
