// One way through the host for every call, however the caller came
// (velmhost play at this terminal, serve's telnet and web callers, door
// under a BBS). Every call takes the same steps in the same order:
//
//   1. claim a node            call_claim_node, call_claim_free_node
//   2. know the character      (the login, the BBS's alias, the record asked
//                               for: the command's own part)
//   3. claim the character     call_claim_character
//   4. write the node's files  call_prepare_node: INFO.<n>, NODE<n>.DAT
//   5. run the door            call_start_door: through the relay, which
//                               speaks the caller's transport, or on the
//                               caller's line itself where nothing needs
//                               translating (call_here.h runs one call to
//                               its end; serve steps many in its loop)
//   6. settle                  call_settle: the fairy back into the record,
//                               the character let go
//   7. log one line            call_log_line
//
// What the call has claimed is held with locks the system gives back
// however the host ends, so a killed host leaves nothing held.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/demo.h"
#include "host/relay.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/linux_held_lock.h"
#include "platform/linux_process.h"
#include "platform/linux_tcp.h"

namespace host {

struct HostCall {
    std::string transport = "stdio";        // how the caller came, for the log
    std::string address;                    // the caller's address; "" on a local line
    int node = 0;
    int node_lock = -1;                     // holds the node against other hosts
    std::uint16_t record = 0;
    std::string character;                  // the character's name, for the log
    bool made = false;                      // the character was made for this call
    int character_lock = -1;                // holds the character in play
    bool door_started = false;
    bool settled = false;
    std::int64_t started_ms = 0;            // monotonic
};

// 1. Node `node`, against every other host on this installation. BUSY: a
// door runs there; FAILED: the lock file, with the reason in `error`.
platform::HoldResult call_claim_node(HostCall& c, const Installation& inst, int node,
                                     std::string& error);
// Or the lowest of 1 to `nodes` that `taken` does not name and no other
// host holds; false when every one is busy.
bool call_claim_free_node(HostCall& c, const Installation& inst, int nodes,
                          const std::function<bool(int)>& taken);

// 3. The character at `record`, kept for this call until it settles.
platform::HoldResult call_claim_character(HostCall& c, const Installation& inst,
                                          std::uint16_t record, std::string& error);
// Whether a character is held in play by a call of another host just now.
bool character_held_elsewhere(const Installation& inst, std::uint16_t record);

// 4. INFO.<n> for the claimed character (its names, as the door shows
// them to the sysop) and, when the node has none, NODE<n>.DAT. "" or what
// stopped it, with the file.
std::string call_prepare_node(platform::Files& files, const Installation& inst,
                              const HostCall& c, std::int32_t connect_speed, int minutes_left,
                              std::uint8_t graphics_mode = 3);

// 5. Starts `program` (empty: the module's glombery) for the call's node,
// linked to the relay by a socket pair (its standard error in err_fd when
// `errors_apart`).
platform::ChildLink call_start_linked(HostCall& c, const Installation& inst,
                                      const std::string& program, bool errors_apart);
// Or on the caller's line itself: the door gets in_fd and out_fd. Its pid,
// or -1.
int call_start_direct(HostCall& c, const Installation& inst, const std::string& program,
                      int in_fd = 0, int out_fd = 1);

// 6. After the door: the drop file's fairy back into the character's
// record, and the character let go. "" or what failed, with the file.
std::string call_settle(platform::Files& files, const Installation& inst, HostCall& c);
// Gives back whatever the call still holds.
void call_release(HostCall& c);

// 7. The call's line for the log, written when the call has ended (the
// log's time is its end): the node, the character, how it ended, the
// door's status, how long it lasted, the transport and the caller's
// address.
std::string call_log_line(const HostCall& c, CallEnd end, int door_status, std::int64_t now_ms);

// Runs f, which may end in a run-time error (a host file that cannot be
// read or written): "" when it did its work, else the file and the
// system's reason for the sysop. One call's file trouble never ends the
// host.
std::string file_trouble(const std::function<void()>& f);

}  // namespace host
