// Where the programs idle: blocks until the local keyboard, the caller's
// line or the sysop console's endpoint has input, a signal comes or a
// timeout passes, and brings what arrived into the Keyboard and Line
// buffers and the endpoint.
#pragma once

namespace platform {

struct Waiter {
    virtual ~Waiter() = default;
    // timeout_ms 0 only looks (and brings in what is there); NO_LIMIT
    // blocks until something arrives.
    virtual void wait_input(int timeout_ms) = 0;
    static constexpr int NO_LIMIT = -1;
};

}  // namespace platform
