// The door's side of glombery-sysop: what a sysop console on this node may
// ask and how the door answers. The messages travel through the machine's
// sysop endpoint (platform/sysop_endpoint.h); the screen goes out to the
// attached console wherever the local console is presented.
//
//   - HELLO LIST: the node's line of the listing (node, caller, local or
//     remote, minutes left, whether a sysop is attached), then closed;
//   - HELLO ATTACH: the console watches from now on (ATTACHED, then the
//     screen); a second console on the node is told it is taken;
//   - KEYS: the attached sysop's keystrokes, as local keys: the sysop keys
//     and the chat work as at the node's own keyboard;
//   - DETACH, or the console going away: nobody watches; the call goes on
//     (on a remote call, a chat the sysop opened ends with the sysop).
#pragma once

namespace console {

struct Console;

// Answers everything that has arrived; called after each idle of a key
// wait, so a waiting door answers at once.
void serve_sysop(Console& c);
// True while a sysop console is attached.
bool sysop_watching(const Console& c);

}  // namespace console
