// One call run to its end by this process, for the commands that serve a
// single caller: velmhost play at this terminal and velmhost door under a
// BBS. A hang-up (SIGHUP) or a stop (SIGTERM, SIGINT) that this process
// gets is passed on to the door as a lost carrier is (SIGHUP, then SIGTERM
// and SIGKILL if it lingers), so the door never plays on for a caller who
// has gone, and the call is still settled and logged.
#pragma once

#include <string>

#include "host/call.h"
#include "host/relay.h"

namespace host {

// Starts the door (`program`, empty: the module's glombery) on the call's
// node and relays between it and the caller that `r` names (descriptors,
// transport, character set) until both are done with. The door's exit
// status in `status` (-1: it could not be started).
CallEnd call_relay_here(HostCall& c, const Installation& inst, const std::string& program,
                        Relay& r, int& status, const RelayLimits& lim = {});
// Starts the door with the caller's line itself as its standard input and
// output and waits for it to end.
CallEnd call_direct_here(HostCall& c, const Installation& inst, const std::string& program,
                         int in_fd, int out_fd, int& status);

}  // namespace host
