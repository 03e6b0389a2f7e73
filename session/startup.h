// The door start-up: from a freshly started program to a running session
// with the files read, the local screen prepared, the caller's line open
// and the caller's terminal checked.
#pragma once

#include <string>
#include <string_view>

#include "session/session.h"

namespace console { struct Console; }

namespace session {

// Runs once, after the exit hook is installed and the node number taken
// from the command line. Does not return when a file is missing or the
// node file holds a bad STATUS value.
void door_startup(console::Console& c, Session& s, const std::string& config_path);

/* rip_check.cc */
// Asks a remote caller's terminal for RIP; true when it answers "RIP...".
bool rip_check(console::Console& c);

/* environment_report.cc */
// The multitasker line, then the driver's identification when a FOSSIL or
// DigiBoard driver was named (driver_named; the 2-argument form takes a
// non-empty text for that), on the local console.
void show_environment(console::Console& c, std::string_view driver_text);
void show_environment(console::Console& c, std::string_view driver_text, bool driver_named);
// A line of the start-up report: on the local console only, through the
// local ANSI interpreter as all start-up echo goes.
void startup_local_line(console::Console& c, std::string_view text);

}  // namespace session
