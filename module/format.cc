// Number and text helpers. Texts follow the 255-character limit of the
// module's strings.
#include "module/format.h"

#include <cstdlib>

namespace module {
namespace {

constexpr int MAX_TEXT = 255;

bool is_code_char(char ch) {
    switch (ch) {
    case '!': case '#': case '$': case '%': case ')': case '@': return true;
    default: return ch >= '0' && ch <= '9';
    }
}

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

std::string upper_text(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string strip_codes(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '`' && i + 1 < text.size() && is_code_char(text[i + 1])) {
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

}  // namespace module
