// The RIP check at start-up: asks the caller's terminal whether it speaks
// RIP and waits a moment for the answer.
#include <string>

#include "console/console.h"
#include "platform/multitasker.h"
#include "session/startup.h"

namespace session {

namespace {

// The loop runs while passes is at most 666, so a terminal that never answers costs 222 ms plus
// 667 passes of 2 ms, 1556 ms in all; received at most 13 stops it after the fourteenth character.
constexpr int RIP_FIRST_WAIT_MS = 222;
constexpr int RIP_PASSES = 666;
constexpr int RIP_PASS_MS = 2;
constexpr int RIP_ANSWER_MAX = 13;

}  // namespace

bool rip_check(console::Console& c) {
    // A local caller is not asked: nothing is sent and nothing is waited for.
    if (c.door.local_mode) return false;
    console::send_remote(c, "\x1b[0;30m\r\n");
    startup_local_line(c, "");
    startup_local_line(c, "Checking for RIP");
    console::send_remote(c, "\x1b[!");
    platform::delay_ms(c.os, RIP_FIRST_WAIT_MS);

    std::string answer;
    int passes = 0, received = 0;
    // Cleared before the wait so that it ends true only if a key was read from the caller's line.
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
            platform::release_time_slice(c.os);
        }
        platform::delay_ms(c.os, RIP_PASS_MS);
    } while (passes <= RIP_PASSES && received <= RIP_ANSWER_MAX);

    // The answer must begin with RIP: line noise ahead of it makes the check fail.
    const bool rip = answer.starts_with("RIP");
    if (rip) {
        startup_local_line(c, "Rip Detected");
        std::uint8_t rest = 0;
        // One further key is read and thrown away, such as the fifteenth character of a longer
        // answer.
        if (console::remote_key(c, rest)) c.door.key_from_remote = true;
    }
    console::write_line(c, "");
    return rip;
}

}  // namespace session
