// velmhost serve as a door server for other BBSes: RLogin callers on a
// port of their own, from the BBS machines the sysop allows (a connection
// from anywhere else is closed at once and logged). A connection is a
// visitor while its handshake comes in (at most a set number at once, each
// for a set time) and while its character is found or made beside the
// loop; then it is a call like a telnet caller's, its login past the name
// (rlogin.h for the protocol, transport_rlogin.cc for the call's bytes,
// bbs_character.h for the character).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/serve.h"
#include "platform/linux_address.h"

namespace host {

// The allow-list's entries (ADDRESS or ADDRESS/BITS); false with the entry
// at fault in `error`.
bool rlogin_allow_list(const std::vector<std::string>& entries,
                       std::vector<platform::AddressRange>& out, std::string& error);

// Listens on the RLogin port; nullptr with the reason.
std::unique_ptr<ServePort> open_rlogin_port(Server& s, std::string& error);

}  // namespace host
