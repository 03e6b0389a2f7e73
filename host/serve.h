// velmhost serve: a minimal multi-node BBS on the loopback address. Each
// telnet connection gets a free node (1 to DEMO_NODES) and the character
// of that node (node n plays record n - 1, wrapping round), a drop file for
// a remote caller, and the door, with the host relaying between the
// connection and the door's standard input and output.
#pragma once

#include <ostream>

#include "host/demo.h"

namespace host {

// Serves until the process is stopped; 1 when the port cannot be opened.
// What each trip changed is reported on `log`.
int serve(const Installation& inst, int port, std::ostream& log);

}  // namespace host
