// glombery-sysop, the sysop's console for the live nodes of one module
// directory (the one it is installed in, beside glombery):
//
//   glombery-sysop        lists the nodes with a live door: node, caller,
//                         local or remote, minutes left, sysop attached
//   glombery-sysop N      attaches to node N's door: its local console,
//                         status row included, drawn here as a local
//                         session draws it; this terminal's keys go to the
//                         door as local keys (sysop keys and chat work);
//                         Ctrl-] detaches and leaves the call going.
//
// The door's end shows the farewell and ends the program. The terminal is
// given back on every way out.
#pragma once

#include <sys/types.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sysop_wire.h"

namespace sysop {

// The key that detaches: Ctrl-], as telnet uses.
inline constexpr std::uint8_t DETACH_KEY = 0x1D;

// Exit statuses.
inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILED = 1;       // no such node, refused, lost
inline constexpr int EXIT_USAGE = 2;

// The program: `args` without the program's name.
int run(const std::vector<std::string>& args, std::string_view module_dir, std::ostream& out,
        std::ostream& err);

// A door's text (a name, a farewell) as this terminal may show it: each
// byte as the PC's glyph, and control bytes, which could drive the
// terminal, as "?". Never a raw byte.
std::string shown(std::string_view text);

// One node's line of the listing.
std::string listing_line(const platform::SysopStatus& s);

// What a sysop who finds no door is told of the other users whose doors
// this user cannot see (their uids); empty when there are none.
std::string other_users_note(const std::vector<uid_t>& others);

// The KEYS frames that carry keys typed at once (as the BIOS gives them),
// each within the frame's limit, none splitting an extended key from its
// scan code: keys held back while the terminal was too small may be many.
std::vector<std::string> key_frames(std::string_view keys);

int list_nodes(std::string_view module_dir, std::ostream& out, std::ostream& err);
int attach_node(std::string_view module_dir, int node, std::ostream& out, std::ostream& err);

}  // namespace sysop
