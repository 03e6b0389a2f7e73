// Colour-code stripping; see text.h.
#include "formats/text.h"

namespace formats {
namespace {

bool is_code_char(char ch) {
    switch (ch) {
    case '!': case '#': case '$': case '%': case ')': case '@': return true;
    default: return ch >= '0' && ch <= '9';
    }
}

}  // namespace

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

std::string strip_all_codes(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '`')
            out.push_back(text[i]);
        else
            ++i;    // the code character; past the end when the backtick is last
    }
    return out;
}

}  // namespace formats
