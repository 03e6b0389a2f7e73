// What a caller's terminal would show of the bytes sent to it, for tests
// that look for words rather than for colours and cursor moves.
#pragma once

#include <string>
#include <string_view>

namespace platform::testing {

// The bytes without their control sequences (ESC [ up to the final byte).
inline std::string without_sequences(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            i += 2;
            while (i < bytes.size() && !(bytes[i] >= '@' && bytes[i] <= '~')) ++i;
            continue;
        }
        out += bytes[i];
    }
    return out;
}

}  // namespace platform::testing
