// Where the programs idle: blocks until the local keyboard or the caller's
// line has input, or a timeout passes, and brings what arrived into the
// Keyboard and Line buffers.
#pragma once

namespace platform {

struct Waiter {
    virtual ~Waiter() = default;
    // timeout_ms 0 only looks (and brings in what is there).
    virtual void wait_input(int timeout_ms) = 0;
};

}  // namespace platform
