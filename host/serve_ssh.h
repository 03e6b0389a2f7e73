// velmhost serve's SSH callers, with libssh, non-blocking in the server's
// one poll loop: a connection is accepted, handed to libssh, and stepped
// through its key exchange and authentication as its bytes come, never
// waited on. The SSH user name is the character's name and the password
// its password, checked against PASSWORD.DAT beside the loop as telnet's
// are (ssh_auth.h), by password or keyboard-interactive; `new` goes to the
// login's new-character path, and a character nobody owns yet is claimed
// in the login by choosing a password. Three wrong passwords, the login
// time limit and a number of connections still logging in at once bound
// what a stranger costs. Only a shell on a pty is served: exec,
// subsystems, port and agent forwarding are refused.
//
// After the shell request the connection becomes a call: its channel's
// bytes are moved to and from one end of a socket pair whose other end is
// the call's line (transport_ssh.cc), so the relay and the login see a
// caller like any other. The pty's terminal type and size choose the
// translation and the small-window notice; window changes are followed.
//
// The host key (ssh_host_key.h) is read, or made at the first start, when
// the port opens; its fingerprint goes to the log.
#pragma once

#include <memory>
#include <string>

#include "host/serve.h"

namespace host {

// Listens on the SSH port with the installation's host key; nullptr with
// the reason.
std::unique_ptr<ServePort> open_ssh_port(Server& s, std::string& error);

}  // namespace host
