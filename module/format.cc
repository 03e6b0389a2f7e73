// Number and text helpers. Texts follow the 255-character limit of the
// module's strings.
#include "module/format.h"

#include <cstdlib>

namespace module {
namespace {

constexpr int MAX_TEXT = 255;

}  // namespace

std::string plain_number(std::int32_t n) { return std::to_string(n); }

std::string format_number(std::int32_t n) {
    // The magnitude as unsigned, so the lowest int32 has its digits too.
    std::uint32_t mag = n < 0 ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
    std::string digits = std::to_string(mag);
    std::string out = n < 0 ? "-" : "";
    std::size_t first = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    out += digits.substr(0, first);
    for (std::size_t i = first; i < digits.size(); i += 3) {
        out += ',';
        out += digits.substr(i, 3);
    }
    return out;
}

std::string repeat_char(int count, char ch) {
    if (count <= 0) return {};
    return std::string(static_cast<std::size_t>(count < MAX_TEXT ? count : MAX_TEXT), ch);
}

std::string spaces(int count) { return repeat_char(count, ' '); }

}  // namespace module
