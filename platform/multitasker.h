// The multitasker under the programs, and giving the processor away.
//
// On Linux there is no multitasker to ask: detection reports type 0 and no
// DESQview, and a release of the time slice is the platform's idle, which
// blocks in poll on the keyboard and the caller's line (see idle in
// services.h).
#pragma once

#include <cstdint>

#include "platform/services.h"

namespace platform {

// What start-up found out about the machine the door runs on. Kept in the
// console, whose waits give the time slice away by it.
struct Environment {
    std::uint8_t multitasker_type = 0;
    bool desqview_present = false;
};

// Finds the multitasker (type 0 on Linux: none recognised).
void detect_multitasker(Environment& env);
void desqview_check(Environment& env);

// Gives the processor away. idle_ms is how long it may block waiting for
// input: a key wait that has been idle passes a short block; every other
// caller passes 0, so bursts of releases stay short.
void release_time_slice(Services& os, int idle_ms = 0);
// The burst of 7 * n releases that the program end and the eject make.
void release_time_slices(Services& os, std::uint16_t n);

}  // namespace platform
