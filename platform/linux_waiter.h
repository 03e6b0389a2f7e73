// Where the programs idle on Linux: one poll on the local keyboard (in a
// local session), the caller's line (in a remote one), the sysop console's
// endpoint (once the door has opened it) and the signal self-pipe, then
// what arrived is brought into the keyboard, the line and the endpoint.
//
// Signals are acted on here, never in the handler: SIGTERM and SIGINT, a
// SIGHUP when no caller's line is in use (the sysop's terminal went away),
// Ctrl-C typed while the terminal is too small for the screen (the size
// notice names it) and the end of the local keyboard's input call on_end,
// which main wires to the end it wants (the door: as on carrier loss). A SIGHUP in a remote
// session is carrier loss, which the line reports. Each event calls on_end
// once; without on_end the program halts with code 0.
#pragma once

#include <functional>

#include "platform/clock.h"
#include "platform/linux_keyboard.h"
#include "platform/linux_line.h"
#include "platform/linux_sysop.h"
#include "platform/linux_terminal.h"
#include "platform/waiter.h"

namespace platform {

struct LinuxWaiter final : Waiter {
    LinuxWaiter(LinuxKeyboard& kb, LinuxLine& ln, LinuxDisplay& dp)
        : keyboard(kb), line(ln), display(dp) {}

    void wait_input(int timeout_ms) override;

    std::function<void()> on_end;
    LinuxKeyboard& keyboard;
    LinuxLine& line;
    LinuxDisplay& display;
    LinuxSysopEndpoint* sysop = nullptr;
    bool keyboard_end_reported = false;
    unsigned polls = 0;             // poll calls made (tests, benchmarks)
};

}  // namespace platform
