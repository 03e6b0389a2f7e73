// Moving bytes between a caller and the door without ever waiting on either.
#include "host/relay.h"

#include "platform/linux_tcp.h"

namespace host {
namespace {

constexpr std::int64_t EXIT_POLL_MS = 50;   // looking for the door's exit status
constexpr std::size_t READ_CHUNK = 16384;
void to_wire(Relay& r, std::string_view door_bytes) {
    const Transport::Bytes form = r.transport->output_bytes();
    if (form != Transport::Bytes::FRAMED) {
        // A wire that takes the bytes as they are (or with 255 doubled) is
        // written in the same pass as the translation.
        r.translator.feed_into(door_bytes, r.to_caller.end(), form == Transport::Bytes::FF_DOUBLED);
        return;
    }
    r.scratch.clear();
    r.translator.feed_into(door_bytes, r.scratch);
    r.transport->output(r.scratch, r.to_caller.end());
}

// Closes one of the relay's descriptors, which its owner's epoll forgets first.
void close_own(Relay& r, int fd) { platform::close_watched(r.watch, fd); }

void close_caller(Relay& r) {
    if (r.owns_caller && r.caller_in >= 0) {
        // Its last words go as far as the line takes them at once.
        const std::string last = r.transport->farewell();
        if (!last.empty() && r.to_caller.empty()) platform::io_write(r.caller_out, last);
        close_own(r, r.caller_in);
        if (r.caller_out != r.caller_in) close_own(r, r.caller_out);
    } else if (r.watch) {
        r.watch->forget(r.caller_in);
        r.watch->forget(r.caller_out);
    }
    r.caller_in = r.caller_out = -1;
    r.to_caller.clear();
    r.stalled_since_ms = -1;
}

// The caller's connection has dropped: a resumable caller whose door runs
// is away for a while, any other has hung up.
void caller_dropped(Relay& r, std::int64_t now_ms) {
    if (!r.resumable || !r.door_started() || r.door_ended() || r.hangup_ms >= 0 ||
        r.close_when_sent) {
        relay_hang_up(r, CallEnd::CALLER_HUNG_UP, now_ms);
        return;
    }
    close_caller(r);
    r.away_since_ms = now_ms;
}

void read_caller(Relay& r, std::int64_t now_ms) {
    std::string raw;
    const long n = platform::io_read(r.caller_in, raw, READ_CHUNK);
    if (n == platform::IO_WOULD_BLOCK) return;
    if (n <= 0) {
        caller_dropped(r, now_ms);
        return;
    }
    const std::string plain = r.transport->input(raw, r.to_caller.end());
    if (!plain.empty()) {
        r.last_key_ms = now_ms;
        r.idle_warned = false;
    }
    if (r.transport->peer_done()) r.close_when_sent = true;
    if (r.door_fd >= 0) {
        r.to_door += r.translator.keys(plain);
    } else if (!r.door_started() || r.door_ended()) {
        r.from_caller += plain;             // for the host: the login, or its menu after
    }
}

void write_caller(Relay& r, const RelayLimits& lim, std::int64_t now_ms) {
    const long n = platform::io_write(r.caller_out, r.to_caller.view());
    if (n < 0) {
        relay_hang_up(r, CallEnd::CALLER_HUNG_UP, now_ms);
        return;
    }
    if (n > 0) {
        r.to_caller.consume(static_cast<std::size_t>(n));
        r.bytes_to_caller += static_cast<unsigned long long>(n);
        r.stalled_since_ms = -1;
    }
    // The caller's side took nothing: the wait counts from here, whether
    // the buffer is full or holds only the last screen of an ended door.
    const bool took_none = n == 0 && !r.to_caller.empty();
    if ((took_none || r.to_caller.size() >= lim.buffer_bytes) && r.stalled_since_ms < 0)
        r.stalled_since_ms = now_ms;
    if (r.to_caller.empty() && r.close_when_sent) {
        // The client said it is leaving: it may come back.
        if (r.end == CallEnd::NONE && r.transport->peer_done()) {
            r.close_when_sent = false;
            caller_dropped(r, now_ms);
        } else {
            relay_hang_up(r, r.end == CallEnd::NONE ? CallEnd::CALLER_HUNG_UP : r.end, now_ms);
        }
    }
}

void door_closed(Relay& r) {
    close_own(r, r.door_fd);
    r.door_fd = -1;
    r.door_reading = false;
    r.to_door.clear();
    if (r.end == CallEnd::NONE) r.end = CallEnd::DOOR_ENDED;
}

void read_door(Relay& r, const RelayLimits& lim, std::int64_t now_ms) {
    char buf[READ_CHUNK];
    const long n = platform::io_read_into(r.door_fd, buf, sizeof buf);
    if (n == platform::IO_WOULD_BLOCK) return;
    if (n <= 0) {
        door_closed(r);
        return;
    }
    const std::string_view bytes(buf, static_cast<std::size_t>(n));
    if (r.keep_transcript) r.transcript += bytes;
    if (r.resumable) screen_keep_add(r.screen, bytes, lim.screen_bytes);
    if (r.caller_open()) {
        to_wire(r, bytes);
        r.door_spoke = true;
        if (r.to_caller.size() >= lim.buffer_bytes && r.stalled_since_ms < 0)
            r.stalled_since_ms = now_ms;
    }
}

bool idle_watched(const Relay& r, const RelayLimits& lim) {
    return lim.idle_ms > 0 && r.caller_open() && !r.close_when_sent && r.door_started() &&
           !r.door_ended() && r.hangup_ms < 0;
}

// The host's idle limit: a caller who types nothing while the door runs is
// warned a minute before, then hung up as a hang-up ends a call (a BBS's
// pseudo-terminal left open after its caller went does not hold the node
// and the character for the hours the BBS granted).
void watch_idle(Relay& r, const RelayLimits& lim, std::int64_t now_ms) {
    if (!idle_watched(r, lim)) return;
    if (r.last_key_ms < 0) r.last_key_ms = now_ms;
    const std::int64_t idle = now_ms - r.last_key_ms;
    if (idle >= lim.idle_ms) {
        relay_hang_up(r, CallEnd::IDLE, now_ms);
    } else if (!r.idle_warned && idle >= lim.idle_ms - lim.idle_warn_ms) {
        r.idle_warned = true;
        const std::int64_t left = (lim.idle_ms - idle + 59999) / 60000;
        relay_say(r, "\a\r\n*** Nothing has been typed for a while: the call ends in " +
                         (left <= 1 ? std::string("a minute") : std::to_string(left) + " minutes") +
                         " unless you press a key. ***\r\n");
    }
}

void write_door(Relay& r) {
    const long n = platform::io_write(r.door_fd, r.to_door);
    if (n < 0) {
        r.to_door.clear();      // its input side is gone; its output tells the rest
        return;
    }
    r.to_door.erase(0, static_cast<std::size_t>(n));
}

}  // namespace

void relay_attach_door(Relay& r, int pid, int fd) {
    r.door_pid = pid;
    r.door_fd = fd;
    r.door_reading = true;
    r.to_door += r.translator.keys(r.from_caller);     // typed ahead past the login
    r.from_caller.clear();
}

void relay_forget_door(Relay& r) {
    r.door_pid = r.door_fd = -1;
    r.door_reading = false;
    r.to_door.clear();
    r.door_status = -1;
    r.hangup_ms = -1;
    r.stops_sent = 0;
    r.end = CallEnd::NONE;
    r.screen = {};
    r.last_key_ms = -1;
    r.idle_warned = false;
}

void relay_say(Relay& r, std::string_view text) {
    if (!r.caller_open()) return;
    r.to_caller += r.translator.close_sequence();
    if (r.door_spoke) r.to_caller += "\x1b[0m";
    r.transport->output(text, r.to_caller.end());
}

void relay_want(const Relay& r, const RelayLimits& lim, platform::PollItem items[3]) {
    items[0] = {};
    items[1] = {};
    items[2] = {};
    if (r.caller_open()) {
        items[0].fd = r.caller_in;
        // Keys wait in the caller's own buffers while the door (or the
        // login) has not taken those before, and while the caller has not
        // taken what was said back: a caller who types without reading,
        // say Enter after Enter at the login, cannot make either grow.
        items[0].want_read = r.to_door.size() < lim.buffer_bytes &&
                             r.from_caller.size() < lim.buffer_bytes &&
                             r.to_caller.size() < lim.buffer_bytes && !r.close_when_sent;
        items[1].fd = r.caller_out;
        items[1].want_write = !r.to_caller.empty();
        if (!items[0].want_read) items[0].fd = -1;
        if (!items[1].want_write) items[1].fd = -1;
    }
    if (r.door_fd >= 0) {
        items[2].fd = r.door_fd;
        // Read the door while there is room for its output, or always once
        // the caller is gone (what it still sends goes nowhere).
        items[2].want_read = !r.caller_open() || r.to_caller.size() < lim.buffer_bytes;
        items[2].want_write = !r.to_door.empty();
        if (!items[2].want_read && !items[2].want_write) items[2].fd = -1;
    }
}

void relay_move(Relay& r, const RelayLimits& lim, const platform::PollItem items[3],
                std::int64_t now_ms) {
    if (r.caller_open() && items[0].fd >= 0 && (items[0].readable || items[0].failed))
        read_caller(r, now_ms);
    if (r.caller_open() && items[1].fd >= 0) {
        if (items[1].failed) relay_hang_up(r, CallEnd::CALLER_HUNG_UP, now_ms);
        else if (items[1].writable) write_caller(r, lim, now_ms);
    }
    if (r.door_fd >= 0 && items[2].fd >= 0 && (items[2].readable || items[2].failed))
        read_door(r, lim, now_ms);
    // Keys just read go to the door at once, as the door's output goes to
    // the caller below: waiting for the poll to call the door writable
    // would cost a round of the loop per key. A door that takes nothing
    // now is written when the poll says it can take more.
    if (r.door_fd >= 0 && !r.to_door.empty()) write_door(r);
    // Output the door just gave goes out at once where the caller takes it.
    // A caller who took nothing is written again when the poll finds its
    // line can take more: the room a full line shows now and then is no
    // reading, and the stall is timed from the poll's word.
    if (r.caller_open() && !r.to_caller.empty() && r.stalled_since_ms < 0) write_caller(r, lim, now_ms);
    relay_tick(r, lim, now_ms);
}

void relay_tick(Relay& r, const RelayLimits& lim, std::int64_t now_ms) {
    if (r.caller_open() && r.stalled_since_ms >= 0 && now_ms - r.stalled_since_ms >= lim.stall_ms)
        relay_hang_up(r, CallEnd::CALLER_STALLED, now_ms);
    watch_idle(r, lim, now_ms);
    if (r.away() && (now_ms - r.away_since_ms >= lim.away_ms || r.door_ended())) {
        r.away_since_ms = -1;
        relay_hang_up(r, CallEnd::CALLER_HUNG_UP, now_ms);
    }
    if (!r.door_started() || r.door_ended()) return;
    if (r.door_fd < 0 || r.hangup_ms >= 0) {
        const int status = platform::child_status(r.door_pid);
        if (status >= 0) {
            r.door_status = status;
            if (r.door_fd >= 0) door_closed(r);
            return;
        }
    }
    if (r.hangup_ms < 0) return;
    const std::int64_t since = now_ms - r.hangup_ms;
    if (r.stops_sent == 1 && since >= lim.term_after_ms) {
        platform::stop_program(r.door_pid, platform::Stop::TERMINATE);
        r.stops_sent = 2;
    }
    if (r.stops_sent == 2 && since >= lim.term_after_ms + lim.kill_after_ms) {
        platform::stop_program(r.door_pid, platform::Stop::KILL);
        r.stops_sent = 3;
    }
}

std::int64_t relay_deadline(const Relay& r, const RelayLimits& lim, std::int64_t now_ms) {
    std::int64_t at = -1;
    const auto sooner = [&](std::int64_t t) { if (at < 0 || t < at) at = t; };
    if (r.caller_open() && r.stalled_since_ms >= 0) sooner(r.stalled_since_ms + lim.stall_ms);
    if (r.away()) sooner(r.away_since_ms + lim.away_ms);
    if (idle_watched(r, lim)) {
        const std::int64_t since = r.last_key_ms < 0 ? now_ms : r.last_key_ms;
        sooner(r.idle_warned ? since + lim.idle_ms : since + lim.idle_ms - lim.idle_warn_ms);
    }
    if (r.door_started() && !r.door_ended()) {
        if (r.hangup_ms >= 0 && r.stops_sent == 1) sooner(r.hangup_ms + lim.term_after_ms);
        if (r.hangup_ms >= 0 && r.stops_sent == 2)
            sooner(r.hangup_ms + lim.term_after_ms + lim.kill_after_ms);
        // Its exit status is looked for while it should be ending.
        if (r.door_fd < 0 || r.hangup_ms >= 0) sooner(now_ms + EXIT_POLL_MS);
    }
    return at;
}

void relay_come_back(Relay& r, int fd, std::unique_ptr<Transport> transport) {
    // A connection the caller left for a new one (a phone woken up before
    // its old one was found dead) goes without a word.
    if (r.caller_open() && r.owns_caller) {
        close_own(r, r.caller_in);
        if (r.caller_out != r.caller_in) close_own(r, r.caller_out);
    }
    r.away_since_ms = -1;
    r.caller_in = r.caller_out = fd;
    r.transport = std::move(transport);
    r.close_when_sent = false;
    r.stalled_since_ms = -1;
    r.to_caller = r.transport->greeting();
    // The screen drawn afresh, from the colours up.
    Translator fresh;
    fresh.charset = r.translator.charset;
    const std::string redraw = fresh.feed(screen_keep_redraw(r.screen));
    r.transport->output(redraw, r.to_caller.end());
    r.translator = fresh;
}

void relay_hang_up(Relay& r, CallEnd why, std::int64_t now_ms) {
    r.away_since_ms = -1;
    if (r.end == CallEnd::NONE) r.end = why;
    close_caller(r);
    if (r.door_started() && !r.door_ended() && r.hangup_ms < 0) {
        if (r.door_fd >= 0) platform::shut_write(r.door_fd);
        r.to_door.clear();
        platform::stop_program(r.door_pid, platform::Stop::HANGUP);
        r.hangup_ms = now_ms;
        r.stops_sent = 1;
    }
}

}  // namespace host
