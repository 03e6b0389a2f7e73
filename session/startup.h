// The door start-up: from a freshly started program to a running session
// with the files read, the local screen prepared, the caller's line open
// and the caller's terminal checked.
#pragma once

#include <string>

#include "session/session.h"

namespace console { struct Console; }

namespace session {

// Runs once, after the exit hook is installed and the node number taken
// from the command line. Does not return when a file is missing or the
// node file holds a bad STATUS value.
void door_startup(console::Console& c, Session& s, const std::string& config_path);

}  // namespace session
