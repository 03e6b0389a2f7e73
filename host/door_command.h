// velmhost door: GLOMBERY run from Linux BBS software. The BBS writes a
// DOOR32.SYS (door32.h) and starts
//     velmhost door [--utf8 | --cp437] DIR DROPFILE
// which maps the BBS user's alias to a character (making a new one, without
// a password: the BBS has checked the caller), writes INFO.<node> and
// NODE<node>.DAT for the node the BBS names, and runs `glombery <node>`:
//  - comm type 0: a local session on this terminal;
//  - comm type 1: the caller on standard input and output, relayed (the
//    host's idle limit, and UTF-8 translated where asked);
//  - comm type 2: the caller on the telnet socket whose descriptor the BBS
//    passed; relayed, telnet taken out.
// The emulation line picks code page 437 as it is (ANSI, AVATAR, RIP) or
// UTF-8 (plain); --utf8 and --cp437 override it.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "host/demo.h"
#include "host/relay.h"
#include "host/translate.h"

namespace host {

// 0 when the door ran (whatever it did), 1 when the drop file or the
// installation would not do: then `err` has said why and nothing changed.
// `idle_ms`: a caller who types nothing for so long is hung up (0: never).
int run_door(const Installation& inst, const std::string& drop_path,
             std::optional<Charset> forced, std::ostream& err,
             std::int64_t idle_ms = RelayLimits{}.idle_ms);

}  // namespace host
