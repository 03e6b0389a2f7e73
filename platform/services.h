// Everything the programs take from the machine, in one record that main
// builds from the Linux implementations and a test builds from fakes.
#pragma once

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/line.h"
#include "platform/random.h"
#include "platform/runtime.h"
#include "platform/sysop_endpoint.h"
#include "platform/text_screen.h"
#include "platform/waiter.h"

namespace platform {

struct Services {
    Files& files;
    Clock& clock;
    Random& random;
    Keyboard& keyboard;
    Line& line;
    Waiter& waiter;
    Display& display;
    TextScreen screen;      // the local console model
    Runtime runtime;        // program end and the exit procedure
    // The door's endpoint for glombery-sysop; none (null) before the door
    // knows its node, in velmsetup and in most tests.
    SysopEndpoint* sysop = nullptr;
};

// Hands out what is gathered: the caller's bytes, and the local console to
// its terminal and to an attached sysop console. Called before every wait and at the program's end, so the
// caller and the sysop see each byte when the design sends it.
void flush_output(Services& os);
// Waits ms milliseconds, output handed out first.
void delay_ms(Services& os, int ms);
// Gives the processor away until input arrives or timeout_ms passes
// (0: only looks), output handed out first.
void idle(Services& os, int timeout_ms);

}  // namespace platform
