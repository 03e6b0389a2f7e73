// Waiting on a real program: poll a condition until it holds. Only tests
// that drive real processes or terminals use this; everything else runs on
// the test clock.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace platform::testing {

// Polls `ready` every 50 ms until it holds, and once more at the end;
// false when it still does not after `timeout`.
inline bool wait_until(const std::function<bool()>& ready,
                       std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ready();
}

}  // namespace platform::testing
