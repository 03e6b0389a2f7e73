// Text files for tests: lines joined as the DOS run-time writes them.
#pragma once

#include <string>
#include <vector>

namespace formats::testing {

inline std::string crlf_text(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

}  // namespace formats::testing
