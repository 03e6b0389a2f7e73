// One call on the relay between a caller and the door: the caller's
// connection (whatever its transport, transport.h),
// the door's end of its socket pair, and what waits to go each way.
//
// Nothing here blocks: the owner polls the descriptors relay_want names and
// calls relay_move with what poll found. Each direction waits in a bounded
// buffer; while the caller's is full the door is not read (its own writes
// wait, nobody else's), nor the caller's keys, and a caller who takes
// nothing while it stays full for `stall_ms` is hung up. A hang-up (or the owner's stop) ends the door
// as a lost carrier does: the end of its input and SIGHUP, then SIGTERM
// after 5 s and SIGKILL after 5 s more.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/call_end.h"
#include "host/out_queue.h"
#include "host/screen_keep.h"
#include "host/translate.h"
#include "host/transport.h"
#include "platform/linux_epoll.h"
#include "platform/linux_io.h"

namespace host {

struct RelayLimits {
    std::size_t buffer_bytes = 64 * 1024;   // each direction
    std::int64_t stall_ms = 60000;          // full and nothing taken: hang up
    std::int64_t term_after_ms = 5000;      // SIGHUP, then SIGTERM this much later
    std::int64_t kill_after_ms = 5000;      // then SIGKILL this much later again
    std::int64_t away_ms = 60000;           // a resumable caller may come back this long
    std::size_t screen_bytes = 64 * 1024;   // the screen kept for one who comes back
    // A caller who types nothing while the door runs for this long is hung
    // up (0: never), told idle_warn_ms before.
    std::int64_t idle_ms = 15 * 60000;
    std::int64_t idle_warn_ms = 60000;
};

// The exit status of a started door that could not be run at all (no
// program, or not executable); the door's own status is always 0.
constexpr int DOOR_NOT_RUN = 127;


struct Relay {
    // The caller: one socket for both directions, or two descriptors.
    int caller_in = -1;
    int caller_out = -1;
    bool owns_caller = true;                // close the descriptors at the end
    platform::Epoll* watch = nullptr;       // told of each descriptor before it is closed
    std::unique_ptr<Transport> transport = make_plain_transport("stdio");
    Translator translator;
    OutQueue to_caller;                     // ready for the wire
    std::string scratch;                    // the door's bytes translated, on their way
    std::string from_caller;                // the caller's plain bytes while no door runs
    std::int64_t stalled_since_ms = -1;
    bool close_when_sent = false;           // hang up once to_caller is out
    std::int64_t last_key_ms = -1;          // the caller's last key while the door runs
    bool idle_warned = false;

    // The door.
    int door_pid = -1;
    int door_fd = -1;                       // -1: not started, or closed
    bool door_reading = false;              // its output side is still open
    std::string to_door;
    int door_status = -1;                   // its exit status once it ended
    std::int64_t hangup_ms = -1;            // when the door was told of a hang-up
    int stops_sent = 0;

    // A caller whose connection drops while the door runs (a phone put to
    // sleep, a page reloaded) may come back on a new one within away_ms:
    // meanwhile the door plays on, its screen is kept, and nothing is sent.
    bool resumable = false;
    std::int64_t away_since_ms = -1;        // -1: not away
    ScreenKeep screen;                      // the door's screen as it stands

    CallEnd end = CallEnd::NONE;            // why the call is ending
    bool keep_transcript = false;           // tests: the door's bytes as it sent them
    std::string transcript;
    unsigned long long bytes_to_caller = 0;
    bool door_spoke = false;                // the door's bytes have gone to the caller

    bool caller_open() const { return caller_in >= 0; }
    bool away() const { return away_since_ms >= 0; }
    bool door_started() const { return door_pid > 0; }
    bool door_ended() const { return door_pid > 0 && door_status >= 0; }
    // The call has nothing more to do: the caller is gone and the door
    // (if it ran) has ended.
    bool finished() const { return !caller_open() && (!door_started() || door_ended()); }
};

// The door has been started on fd (its end of the socket pair).
void relay_attach_door(Relay& r, int pid, int fd);
// After a door has ended, the call may start another for the same caller:
// the first door's ending is forgotten.
void relay_forget_door(Relay& r);
// The host's own text for the caller (login, farewell), made ready for
// the caller's transport.
// After the door has spoken, a control sequence it left open is cancelled
// and its colours are reset first, so the host's words, and the caller's
// terminal after the call, are not left in the door's last colour.
void relay_say(Relay& r, std::string_view text);
// Three poll items: the caller's input, the caller's output, the door.
void relay_want(const Relay& r, const RelayLimits& lim, platform::PollItem items[3]);
// Moves what the poll found ready; then relay_tick.
void relay_move(Relay& r, const RelayLimits& lim, const platform::PollItem items[3],
                std::int64_t now_ms);
// The clock's part: the stall limit, the stop signals, the door's exit.
void relay_tick(Relay& r, const RelayLimits& lim, std::int64_t now_ms);
// When relay_tick must run next (-1: only when something arrives).
std::int64_t relay_deadline(const Relay& r, const RelayLimits& lim, std::int64_t now_ms);
// Ends the call from the caller's side: the connection is closed, the door
// told as by a lost carrier.
void relay_hang_up(Relay& r, CallEnd why, std::int64_t now_ms);
// A resumable caller back on a new connection (`fd`, with its transport),
// from away or from a connection it left: what the transport greets with,
// then the door's screen as it stands, and the call goes on.
void relay_come_back(Relay& r, int fd, std::unique_ptr<Transport> transport);

}  // namespace host
