// A single call's door, run and waited for by this process.
#include "host/call_here.h"

#include <vector>

#include "platform/linux_clock.h"
#include "platform/linux_io.h"
#include "platform/linux_signals.h"
#include "platform/linux_tcp.h"
#include "platform/linux_terminal.h"

namespace host {
namespace {

constexpr std::int64_t DIRECT_EXIT_POLL_MS = 200;   // looking for the door's end

// A hang-up or stop that reached the door and this process alike may end
// the door before this process has taken its signal: the door's end is
// then the signal's, not the caller's leaving through the game.
CallEnd with_signal_taken(CallEnd end) {
    if (end != CallEnd::NONE && end != CallEnd::DOOR_ENDED) return end;
    const platform::SignalEvents ev = platform::signals_take(false);
    if (ev.hangup) return CallEnd::CALLER_HUNG_UP;
    if (ev.end) return CallEnd::HOST_STOPPED;
    return end == CallEnd::NONE ? CallEnd::DOOR_ENDED : end;
}

// What a signal to this process means for the call.
void take_signals(Relay& r, std::int64_t now_ms) {
    const platform::SignalEvents ev = platform::signals_take(true);
    if (ev.hangup) relay_hang_up(r, CallEnd::CALLER_HUNG_UP, now_ms);
    else if (ev.end) relay_hang_up(r, CallEnd::HOST_STOPPED, now_ms);
}

void relay_until_done(Relay& r, platform::Clock& clock, const RelayLimits& lim) {
    while (!r.finished()) {
        std::vector<platform::PollItem> items(4);
        relay_want(r, lim, items.data());
        items[3] = {platform::signals_wake_fd(), true};
        const std::int64_t now = clock.monotonic_ms();
        const std::int64_t at = relay_deadline(r, lim, now);
        platform::poll_items(items, at < 0 ? -1 : static_cast<int>(at > now ? at - now : 0));
        const std::int64_t then = clock.monotonic_ms();
        if (items[3].readable) take_signals(r, then);
        relay_move(r, lim, items.data(), then);
        // The door has ended: what it said last goes out, then the call is done.
        if (r.door_ended() && r.caller_open()) r.close_when_sent = true;
        if (r.close_when_sent && r.to_caller.empty()) relay_hang_up(r, r.end, then);
    }
}

}  // namespace

CallEnd call_relay_here(HostCall& c, const Installation& inst, const std::string& program,
                        Relay& r, int& status, const RelayLimits& lim) {
    platform::signals_install();
    platform::LinuxClock clock;
    const int in = r.caller_in, out = r.caller_out;
    const int was_in = platform::set_nonblocking(in, true);
    const int was_out = platform::set_nonblocking(out, true);
    platform::RawMode raw;
    platform::raw_mode_enter(raw, in, true);
    const platform::ChildLink door = call_start_linked(c, inst, program, false);
    status = -1;
    if (door.pid > 0) {
        relay_attach_door(r, door.pid, door.fd);
        relay_until_done(r, clock, lim);
        status = r.door_status;
        r.end = with_signal_taken(r.end);
    }
    platform::raw_mode_leave(raw);
    if (was_in == 0) platform::set_nonblocking(in, false);
    if (was_out == 0) platform::set_nonblocking(out, false);
    return r.end;
}

CallEnd call_direct_here(HostCall& c, const Installation& inst, const std::string& program,
                         int in_fd, int out_fd, int& status) {
    platform::signals_install();
    status = -1;
    const int pid = call_start_direct(c, inst, program, in_fd, out_fd);
    if (pid < 0) return CallEnd::DOOR_ENDED;
    platform::LinuxClock clock;
    const RelayLimits lim;
    Relay r;                    // no caller of its own: only the door's end
    r.owns_caller = false;
    r.door_pid = pid;
    while (!r.door_ended()) {
        std::vector<platform::PollItem> items{{platform::signals_wake_fd(), true}};
        const std::int64_t now = clock.monotonic_ms();
        // Until a stop is on its way, the door's end is looked for now and
        // then; after, as often as the relay looks.
        const std::int64_t at =
            r.hangup_ms < 0 ? now + DIRECT_EXIT_POLL_MS : relay_deadline(r, lim, now);
        platform::poll_items(items, static_cast<int>(at > now ? at - now : 0));
        const std::int64_t then = clock.monotonic_ms();
        if (items[0].readable) take_signals(r, then);
        relay_tick(r, lim, then);
    }
    status = r.door_status;
    return with_signal_taken(r.end);
}

}  // namespace host
