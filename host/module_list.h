// Which module the host runs: the one its list of extra places
// (3RDPARTY.DAT in VELM's directory) names. Setup's Install writes the
// entry as the module's DOS program ("/opt/bbs/glombery/GLOMBERY.EXE *");
// on Linux the native door `glombery` beside that name is the program, and
// its directory the module's (GLOMBERY.CFG and the game day's files).
#pragma once

#include <string>
#include <string_view>

#include "host/demo.h"
#include "platform/files.h"

namespace host {

constexpr const char* MODULE_LIST_FILE = "3RDPARTY.DAT";

// The module directory (ending in '/') of the first entry of `list_text`
// that names the module's DOS program by an absolute path; "" when none
// does.
std::string listed_module_dir(std::string_view list_text);

// The installation with its module directory taken from the host's list.
// "" when that worked (or the list names the installation's own module);
// else why the host has no module to run, for the sysop.
std::string use_listed_module(platform::Files& files, Installation& inst);

}  // namespace host
