// Environment detection, the RIP check, the start-up report, and giving
// the time slice away.
//
// On Linux there is no multitasker to ask: detection reports type 0 and no
// DESQview, and a release of the time slice is the platform's idle, which
// blocks in poll on the keyboard and the caller's line (see platform::idle).
#include "session/environment.h"

#include <string>

#include "console/console.h"

namespace session {

namespace {

constexpr int RIP_FIRST_WAIT_MS = 222;
constexpr int RIP_PASSES = 666;
constexpr int RIP_PASS_MS = 2;
constexpr int RIP_ANSWER_MAX = 13;

const char* multitasker_line(std::uint8_t type) {
    switch (type) {
    case 1: return "DESQview Detected";
    case 2: return "Windows 3.xx Detected";
    case 3: return "OS/2 Detected";
    case 4: return "Win/NT Detected";
    case 5: return "Dos 5.0 with Network Detected";
    case 6: return "Dos 5.0+ Detected";
    default: return "No Multiplexer Detected";
    }
}

// A line on the local console only, through the local ANSI interpreter as
// all start-up echo goes.
void local_only(console::Console& c, std::string_view text) {
    console::local_ansi_write(c, std::string(text) + "\r\n");
}

}  // namespace

void detect_multitasker(Environment& env) { env.multitasker_type = 0; }

void desqview_check(Environment& env) { env.desqview_present = false; }

void release_time_slice(console::Console& c, int idle_ms) {
    platform::idle(c.os, idle_ms);
}

void release_time_slices(console::Console& c, std::uint16_t n) {
    std::uint16_t count = static_cast<std::uint16_t>(7u * n);
    for (std::uint16_t i = 0; i < count; ++i) release_time_slice(c);
}

bool rip_check(console::Console& c) {
    if (c.door.local_mode) return false;
    console::send_remote(c, "\x1b[0;30m\r\n");
    local_only(c, "");
    local_only(c, "Checking for RIP");
    console::send_remote(c, "\x1b[!");
    platform::delay_ms(c.os, RIP_FIRST_WAIT_MS);

    std::string answer;
    int passes = 0, received = 0;
    c.door.key_from_remote = false;
    do {
        ++passes;
        if (!comm::port_carrier(c.port)) console::carrier_lost(c);
        std::uint8_t key = 0;
        if (console::remote_key(c, key)) c.door.key_from_remote = true;
        if (key != 0) {
            answer.push_back(static_cast<char>(key));
            ++received;
        } else if (passes % 50 == 0) {
            release_time_slice(c);
        }
        platform::delay_ms(c.os, RIP_PASS_MS);
    } while (passes <= RIP_PASSES && received <= RIP_ANSWER_MAX);

    const bool rip = answer.starts_with("RIP");
    if (rip) {
        local_only(c, "Rip Detected");
        std::uint8_t rest = 0;
        if (console::remote_key(c, rest)) c.door.key_from_remote = true;
    }
    console::write_line(c, "");
    return rip;
}

void show_environment(console::Console& c, std::string_view driver_text, bool driver_named) {
    console::set_colour(c, 2, 0);
    local_only(c, multitasker_line(c.env.multitasker_type));
    if (driver_named) {
        console::set_foreground(c, 10);
        local_only(c, driver_text);
    }
    console::set_colour(c, 7, 0);
    release_time_slice(c);
}

void show_environment(console::Console& c, std::string_view driver_text) {
    show_environment(c, driver_text, !driver_text.empty());
}

}  // namespace session
