// velmhost passwd: the sysop sets a character's password for velmhost
// serve's callers (typed twice on this terminal, never shown), or clears
// it, so that the next caller to give the name chooses one.
#pragma once

#include <ostream>
#include <string>

#include "host/demo.h"

namespace host {

// 0 when done; 1 with the reason on `err` (no such character, one of a
// BBS's callers, no terminal, the two differ, a file failed).
int run_passwd(const Installation& inst, const std::string& name, bool clear, std::ostream& out,
               std::ostream& err);

}  // namespace host
