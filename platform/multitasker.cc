// Multitasker detection and time-slice release; see multitasker.h.
#include "platform/multitasker.h"

namespace platform {

void detect_multitasker(Environment& env) { env.multitasker_type = 0; }

void desqview_check(Environment& env) { env.desqview_present = false; }

void release_time_slice(Services& os, int idle_ms) { idle(os, idle_ms); }

void release_time_slices(Services& os, std::uint16_t n) {
    // The product wraps at 16 bits: n = 10000 gives 70000, which is kept as 4464.
    std::uint16_t count = static_cast<std::uint16_t>(7u * n);
    // Each release uses the default idle_ms of 0, so no wait in the burst blocks for input.
    for (std::uint16_t i = 0; i < count; ++i) release_time_slice(os);
}

}  // namespace platform
