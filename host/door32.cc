// Reading DOOR32.SYS.
#include "host/door32.h"

#include <vector>

namespace host {
namespace {

// Only the first 11 lines are read; any lines after them are ignored.
constexpr int DOOR32_LINES = 11;

// A final newline adds no empty line, because the loop stops once `at` reaches the end. A CR is
// dropped only when it comes just before the LF, so "a\r\nb\n" gives {"a", "b"}; empty lines in
// the middle are kept.
std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(at, end - at));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
        at = end + 1;
    }
    return out;
}

std::string trimmed(const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// A whole decimal number in [low, high].
bool number(const std::string& line, long low, long high, long& out) {
    const std::string t = trimmed(line);
    // Only digits are allowed, so "-1" fails here and the socket handle treats -1 apart. The
    // 10-digit limit keeps std::stol from being handed an arbitrarily long number.
    if (t.empty() || t.size() > 10 || t.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = std::stol(t);
    return out >= low && out <= high;
}

struct NumberLine {
    int line;
    long low, high;
    const char* what;
};
constexpr NumberLine NUMBER_LINES[] = {
    {1, 0, 2, "the comm type must be 0 (local), 1 (serial) or 2 (telnet)"},
    {3, 0, 2147483647, "the speed must be a number"},
    {5, 0, 2147483647, "the user number must be a number"},
    {8, 0, 65535, "the security level must be a number"},
    {9, 0, 32767, "the minutes left must be a number from 0 to 32767"},
    {10, 0, 4, "the emulation must be a number from 0 to 4"},
    {11, 1, 255, "the node must be a number from 1 to 255"},
};

}  // namespace

bool parse_door32(std::string_view text, std::string_view where, Door32Info& out,
                  std::string& error) {
    const std::vector<std::string> lines = split_lines(text);
    const std::string at = std::string(where) + ":";
    if (lines.size() < DOOR32_LINES) {
        error = at + std::to_string(lines.size() + 1) + ": the file ends after " +
                std::to_string(lines.size()) + " lines; a DOOR32.SYS has 11";
        return false;
    }
    // Indexed by the one-based line number, so index 0 is never used.
    long values[DOOR32_LINES + 1] = {};
    for (const NumberLine& n : NUMBER_LINES) {
        // The first bad line in the table's order is the one reported, and parsing stops there.
        if (!number(lines[static_cast<std::size_t>(n.line - 1)], n.low, n.high, values[n.line])) {
            error = at + std::to_string(n.line) + ": " + n.what;
            return false;
        }
    }
    Door32Info d;
    d.comm_type = static_cast<int>(values[1]);
    // The handle means something to a telnet call only; -1 is what BBSes
    // that run doors on a pseudo-terminal write: no socket, the caller is
    // on standard input and output.
    if (d.comm_type == 2) {
        const std::string handle = trimmed(lines[1]);
        long h = -1;
        if (handle != "-1" && !number(handle, 0, 65535, h)) {
            error = at + "2: the socket handle must be a number (or -1: none)";
            return false;
        }
        d.handle = static_cast<int>(h);
    }
    d.speed = static_cast<std::int32_t>(values[3]);
    // The BBS name is kept untrimmed, unlike the real name and the alias.
    d.bbs_name = lines[3];
    d.user_number = static_cast<std::int32_t>(values[5]);
    d.real_name = trimmed(lines[5]);
    d.alias = trimmed(lines[6]);
    d.security_level = static_cast<int>(values[8]);
    d.minutes_left = static_cast<int>(values[9]);
    d.emulation = static_cast<int>(values[10]);
    d.node = static_cast<int>(values[11]);
    // An alias made only of blanks is empty after trimming and is rejected. `out` is assigned only
    // on success, so every failure leaves it as it was.
    if (d.alias.empty()) {
        error = at + "7: the user's alias is empty";
        return false;
    }
    out = d;
    return true;
}

}  // namespace host
