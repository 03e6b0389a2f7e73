// Text files as tests spell them: lines joined with CR LF, each ended by
// one, as the programs write them.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace platform::testing {

inline std::string crlf(std::initializer_list<std::string_view> lines) {
    std::string out;
    for (std::string_view l : lines) (out += l) += "\r\n";
    return out;
}

inline std::string crlf(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) (out += l) += "\r\n";
    return out;
}

}  // namespace platform::testing
