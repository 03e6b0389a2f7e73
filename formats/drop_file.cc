// INFO.<node>; see drop_file.h.
#include "formats/drop_file.h"

#include <string>

#include "platform/runtime.h"

namespace formats {

namespace {

bool is_drop_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The line the byte at `at` stands on, counted from 1 (CR LF, a bare LF or
// a bare CR ends a line).
std::size_t drop_line_at(const std::string& data, std::size_t at) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < at; ++i)
        if (data[i] == '\n' || (data[i] == '\r' && (i + 1 >= data.size() || data[i + 1] != '\n'))) ++line;
    return line;
}

// True when the word is a number the reader takes: a sign, then 1 to 18
// digits.
bool is_drop_number(std::string_view word) {
    if (!word.empty() && (word[0] == '+' || word[0] == '-')) word.remove_prefix(1);
    if (word.empty() || word.size() > 18) return false;
    for (char c : word)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

std::int64_t read_drop_number(platform::TextReader& r, std::string_view path) {
    // The word the reader will take; when it is no number, the error says
    // where it is, for the sysop to mend the file.
    std::size_t at = r.pos;
    while (at < r.data.size() && is_drop_blank(r.data[at])) ++at;
    if (at < r.data.size()) {
        std::size_t end = at;
        while (end < r.data.size() && static_cast<unsigned char>(r.data[end]) > ' ') ++end;
        const std::string_view word(r.data.data() + at, end - at);
        if (!is_drop_number(word)) {
            std::string shown;
            for (char c : word.empty() ? std::string_view(r.data.data() + at, 1) : word.substr(0, 20)) {
                const auto b = static_cast<unsigned char>(c);
                shown.push_back(b < 0x20 || b >= 0x7F ? '?' : c);
            }
            platform::file_error(platform::DOS_BAD_NUMERIC,
                                 std::string(path.empty() ? "the drop file" : path) + ": line " +
                                     std::to_string(drop_line_at(r.data, at)) + " holds \"" + shown +
                                     "\" where a number is due");
        }
    }
    std::int64_t value = r.read_integer();
    r.skip_line();
    return value;
}

bool drop_numbers_ended(const platform::TextReader& r) {
    std::size_t at = r.pos;
    while (at < r.data.size() && is_drop_blank(r.data[at])) ++at;
    return at >= r.data.size();
}

std::vector<std::string> drop_file_lines(const DropInfo& drop, const DropDoorLines& door) {
    std::vector<std::string> lines = {
        std::to_string(drop.player_record_number),
        std::to_string(door.graphics_mode),
        drop.line3_text,
        std::string(drop.has_fairy ? FAIRY_YES : FAIRY_NO),
        std::to_string(door.minutes_at_start),
        drop.line6_text,
        door.user_first_name,
        door.user_last_name,
        std::to_string(drop.comm_port),
        std::to_string(drop.connect_speed),
        std::to_string(drop.locked_speed),
    };
    if (drop.line12_text != NOT_READ) {
        lines.push_back(drop.line12_text);
        lines.push_back(drop.line13_text);
        lines.emplace_back(drop.clean_mode ? CLEAN_MODE_ON : CLEAN_MODE_OFF);
    }
    return lines;
}

bool drop_file_fairy(std::string_view text) {
    platform::TextReader r{std::string(text), 0};
    std::string line;
    for (int i = 0; i < 4 && !r.eof(); ++i) line = r.read_line(DROP_FLAG_LINE_MAX);
    return line == FAIRY_YES;
}

}  // namespace formats
