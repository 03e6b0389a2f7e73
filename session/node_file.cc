// NODE<n>.DAT: one keyword per line, words separated by spaces only (a tab
// belongs to the word), only the first three words counting.
#include <cstdint>

#include "platform/text.h"
#include "session/door_files.h"

namespace session {

namespace {

constexpr std::size_t WORD_MAX = 80;

bool is_comment(std::string_view line) {
    return line.empty() || line[0] == ';' || (line.size() > 1 && line[1] == ';');
}

void skip_spaces(std::string_view& s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
}

std::string_view first_word(std::string_view s) {
    return s.substr(0, s.find(' '));
}

// Pascal's Val on the word, as far as the result goes: a number only when
// every character is a digit of the base (a sign allowed in decimal).
bool read_number(std::string_view w, unsigned base, std::uint32_t& out) {
    bool negative = false;
    if (base == 10 && !w.empty() && (w[0] == '-' || w[0] == '+')) {
        negative = w[0] == '-';
        w.remove_prefix(1);
    }
    if (w.empty()) return false;
    std::uint32_t value = 0;
    for (char ch : w) {
        unsigned digit;
        if (ch >= '0' && ch <= '9') digit = static_cast<unsigned>(ch - '0');
        else if (base == 16 && ch >= 'A' && ch <= 'F') digit = static_cast<unsigned>(ch - 'A' + 10);
        else if (base == 16 && ch >= 'a' && ch <= 'f') digit = static_cast<unsigned>(ch - 'a' + 10);
        else return false;
        value = value * base + digit;
    }
    out = negative ? 0u - value : value;
    return true;
}

}  // namespace

int node_file_word_count(std::string_view line) {
    if (is_comment(line)) return 0;
    int count = 0;
    for (int n = 1; n <= 3; ++n)
        if (!node_file_word(line, n).empty()) ++count;
    return count;
}

std::string node_file_word(std::string_view line, int n) {
    skip_spaces(line);
    for (int skip = 1; skip < n; ++skip) {
        line.remove_prefix(first_word(line).size());
        skip_spaces(line);
    }
    return platform::upper_text(first_word(line).substr(0, WORD_MAX));
}

formats::PortAddress parse_port_line(std::string_view word2, std::string_view word3) {
    std::uint32_t base = 0, irq = 0;
    if (!read_number(word2, 16, base)) base = 0;
    if (!read_number(word3, 10, irq)) irq = 0;
    return {static_cast<std::uint16_t>(base), static_cast<std::uint8_t>(irq)};
}

}  // namespace session
