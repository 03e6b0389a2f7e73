// The door's end of glombery-sysop's connections: whole messages come in
// from each connection, frames go out to one. The door's console decides
// what to answer (console/sysop_console.cc); the waiter brings what arrived
// in, as it does for the keyboard and the caller's line.
//
// One connection may watch the screen (`watcher`): sysop_present, called
// wherever the local console is presented, sends it the model whenever the
// model changed, so the sysop sees the local console as a local terminal
// would, at the same moments.
#pragma once

#include <string_view>

#include "platform/sysop_wire.h"
#include "platform/text_screen.h"

namespace platform {

struct SysopIncoming {
    int peer = -1;
    bool gone = false;              // the connection closed; no message
    SysopMessage message;
};

struct SysopEndpoint {
    virtual ~SysopEndpoint() = default;
    // The next message (or closed connection), oldest first; false when
    // none. No system call. A watcher whose connection closed is still
    // `watcher` when its report is taken: the taker lets it go.
    virtual bool take(SysopIncoming& in) = 0;
    // Sends one whole frame to a connection. A connection that cannot take
    // it is closed (and reported gone): the door never waits for a sysop.
    virtual void send(int peer, std::string_view frame) = 0;
    // Closes a connection after what was sent; it is not reported gone.
    virtual void drop(int peer) = 0;

    int watcher = -1;               // the attached console; -1: nobody watches
    TextScreen shown{};             // the screen the watcher was sent last
    bool shown_valid = false;
};

// Sends the watcher the screen when it differs from what it was sent last.
void sysop_present(SysopEndpoint& ep, const TextScreen& screen);

}  // namespace platform
