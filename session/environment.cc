// Environment detection and giving the time slice away.
#include "session/environment.h"

#include "console/console.h"

namespace session {

void release_time_slice(console::Console& c, int idle_ms) {
    platform::idle(c.os, idle_ms);
}

void release_time_slices(console::Console& c, std::uint16_t n) {
    std::uint16_t count = static_cast<std::uint16_t>(7u * n);
    for (std::uint16_t i = 0; i < count; ++i) release_time_slice(c);
}

}  // namespace session
