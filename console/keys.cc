// Key input: one wait that polls the caller's line and the local keyboard,
// watches the carrier, refreshes the status line and lets the sysop's
// function keys act in the middle of any wait.
//
// The busy passes make no system call; every 100th idle pass gives the
// processor away. Of the ten releases between two status refreshes (one
// per 1001 passes) the first blocks and the other nine only look. The
// block lasts until input comes (from the caller, the local keyboard or a
// sysop console), a sysop console connects, a signal arrives, or the next
// moment the status row could show something new:
//   - a local door, or one a sysop console watches: the clock's next
//     second, so the status row's count-down ticks;
//   - a remote door nobody watches: the next whole minute of the call,
//     when the minutes left change and the time limit may act (the node
//     listing's minutes stay right);
//   - with the status line off nothing is refreshed and no limit is
//     enforced: only input ends the block.
// A block that brings nothing is followed straight by the status refresh:
// the passes and looks in between would find nothing and show nobody
// anything, so they are not made one by one. An unwatched door wakes once
// a minute, for one poll and a refresh.
//
// A wait that finds a key already waiting first takes one look (a poll that
// does not block): keys typed ahead never hide a hang-up, SIGTERM or the
// end of the caller's input, which then end the call before the next key
// is taken, however many wait behind it.
#include <cstdint>

#include "console/console.h"
#include "console/sysop_console.h"
#include "platform/keyboard.h"

namespace console {
namespace {

// Margin past the second, so the refresh after the block sees it.
constexpr int PAST_THE_SECOND_MS = 5;

// How long the release of this pass may block.
int idle_ms_for_pass(Console& c) {
    if (c.door.wait_counter % 1000 != 99) return 0;
    if (!c.door.status_line_on) return platform::Waiter::NO_LIMIT;
    platform::DosTime t = c.os.clock.time_of_day();
    const int to_next_second = (100 - t.hundredths) * 10 + PAST_THE_SECOND_MS;
    if (c.door.local_mode || sysop_watching(c)) return to_next_second;
    Elapsed e = elapsed_time(c, t.hour, t.minute, t.second);
    return (59 - e.seconds) * 1000 + to_next_second;
}

// True when a block ended with nothing to take: no key on either side, the
// caller still there.
bool nothing_came(Console& c) {
    if (c.os.keyboard.key_pressed()) return false;
    return c.door.local_mode || (comm::port_carrier(c.port) && !comm::port_ready(c.port));
}

// After a block that brought nothing, the passes and looks up to the next
// status refresh would find nothing either and show nobody anything: the
// wait goes straight to the refresh (the next pass is the first of a new
// round of 1001).
void skip_to_refresh(DoorState& d) {
    if (d.status_line_on) d.wait_counter = 1000;
}

struct ExtendedKey { std::uint8_t scan; std::uint8_t key; };
constexpr ExtendedKey EXTENDED_KEYS[] = {
    {platform::SCAN_HOME, 23}, {platform::SCAN_UP, 5},     {platform::SCAN_PGUP, 18},
    {platform::SCAN_LEFT, 19}, {platform::SCAN_RIGHT, 4},  {platform::SCAN_END, 16},
    {platform::SCAN_DOWN, 24}, {platform::SCAN_PGDN, 3},   {platform::SCAN_INS, 22},
    {platform::SCAN_DEL, 7},
};

}  // namespace

bool remote_key(Console& c, std::uint8_t& key) {
    if (!comm::port_ready(c.port)) return false;
    key = comm::port_receive(c.port);
    return true;
}

void local_key(Console& c, std::uint8_t& key) {
    key = c.os.keyboard.read_key();
    if (key != 0) return;
    std::uint8_t scan = c.os.keyboard.read_key();
    for (const ExtendedKey& e : EXTENDED_KEYS) {
        if (e.scan == scan) {
            key = e.key;
            return;
        }
    }
    key = scan;
    function_key(c, key);
}

void function_key(Console& c, std::uint8_t& key) {
    int scan = key;
    if (scan >= platform::SCAN_F1 && scan <= platform::SCAN_F10)
        sysop_key(c, key, scan - platform::SCAN_F1 + 1);
    else
        key = 0;
}

namespace {

// Between keys typed ahead: signals and the caller's line are looked at,
// as the idle passes would if no key waited.
void look_between_keys(Console& c) {
    const bool waiting = c.os.keyboard.key_pressed() || (!c.door.local_mode && comm::port_ready(c.port));
    if (waiting) c.os.waiter.wait_input(0);
}

}  // namespace

void wait_key(Console& c, std::uint8_t& key) {
    DoorState& d = c.door;
    d.wait_counter = 0;
    key = 0;
    d.key_from_remote = false;
    look_between_keys(c);
    for (;;) {
        // A local keystroke takes the pass; a caller's byte then stays in
        // the port for the next pass instead of being taken and lost.
        bool local_waiting = c.os.keyboard.key_pressed();
        if (!d.local_mode) {
            if (!comm::port_carrier(c.port)) carrier_lost(c);
            std::uint8_t byte = 0;
            if (!local_waiting && remote_key(c, byte)) {
                key = byte;
                d.key_from_remote = true;
            }
        }
        if (local_waiting) {
            local_key(c, key);
            d.key_from_remote = false;
        }
        bool done = key != 0;
        if (!done && d.wait_counter % 100 == 99) {
            const int idle_ms = idle_ms_for_pass(c);
            platform::release_time_slice(c.os, idle_ms);
            serve_sysop(c);
            if (idle_ms != 0 && nothing_came(c)) skip_to_refresh(d);
        }
        d.wait_counter = static_cast<std::int16_t>(static_cast<std::uint16_t>(d.wait_counter) + 1);
        if (d.status_line_on) {
            if (d.wait_counter == 1)
                update_status_line(c);
            else if (d.wait_counter > 1000)
                d.wait_counter = 0;
        }
        if (done) return;
    }
}

std::uint8_t read_key(Console& c) {
    std::uint8_t key = 0;
    do {
        wait_key(c, key);
    } while (key == 1 || key == 14);
    return key;
}

bool key_waiting(Console& c) {
    // Bring in what has arrived since the last wait; a look, not a wait.
    c.os.waiter.wait_input(0);
    serve_sysop(c);
    return (!c.door.local_mode && comm::port_ready(c.port)) || c.os.keyboard.key_pressed();
}

}  // namespace console
