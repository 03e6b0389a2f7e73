// The PC clock on Linux: local date and time, the BIOS tick count derived
// from the time of day, a monotonic reading and real sleeps.
//
// A pause ends early when the caller can no longer be there: a hang-up or
// an end signal comes, or (once `line` is set and started) the caller's
// input ends. Either way it blocks (nanosleep, or poll on the caller's
// input) and costs no processor time.
#pragma once

#include "platform/clock.h"
#include "platform/linux_line.h"

namespace platform {

struct LinuxClock final : Clock {
    DosDate today() override;
    DosTime time_of_day() override;
    // Ticks since local midnight: 1,573,040 per day, as the BIOS counts.
    std::uint32_t bios_ticks() override;
    std::int64_t monotonic_ms() override;
    void sleep_ms(int ms) override;

    // The caller's line a pause watches for the end of input; what the
    // caller sends meanwhile is brought in, as the waiter would.
    LinuxLine* line = nullptr;
};

}  // namespace platform
