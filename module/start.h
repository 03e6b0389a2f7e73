// GLOMBERY's run order, from the first instruction to the game: the
// program's title and directory, the exit hook, the node number from the
// command line, the door start-up, the final file paths and the first
// status line, then the trip into the forest.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "module/door.h"
#include "platform/program_info.h"

namespace module {

constexpr std::string_view PROGRAM_VERSION = platform::PACKAGE_VERSION;

// "The Forest Glombery v2.00": the status line's title and the error log's
// program name.
std::string program_title();

// The program: `params` are the command-line parameters (without the
// program's own name), `exe_dir` the directory of the running executable.
// Without a parameter the usage message goes to `out` (standard output; the
// door's output is not set up yet) and the program ends with code 5.
// Otherwise it never returns: every road out of the game ends the program.
void program_start(Door& d, const std::vector<std::string>& params, std::string_view exe_dir,
                   std::ostream& out);

}  // namespace module
