// INFO.<node>, the host's drop file: eleven lines, or fourteen from hosts
// that add the clean-mode lines. The host writes it before the door runs,
// the door reads it at the start and writes it back at the end (line 5 then
// holds the minutes left, line 4 the fairy as the game left it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_file.h"

namespace formats {

// The drop file's own values. The graphics mode, the minutes and the
// user's names live with the door's other values (DropDoorLines below).
struct DropInfo {
    std::uint16_t player_record_number = 0;
    std::string line3_text;
    bool has_fairy = false;
    std::string line6_text;
    std::uint8_t comm_port = 0;
    std::int32_t connect_speed = 0;
    std::int32_t locked_speed = 0;
    std::string line12_text;
    std::string line13_text;
    bool clean_mode = false;
    // The file ended before line 10, so the connect speed read as 0 (a
    // local session); for the sysop, who may have a file cut short.
    bool ended_before_speed = false;
};

// Line 4 and line 14 say these words.
constexpr std::string_view FAIRY_YES = "FAIRY YES";
constexpr std::string_view FAIRY_NO = "FAIRY NO";
constexpr std::string_view CLEAN_MODE_ON = "CLEAN MODE ON";
constexpr std::string_view CLEAN_MODE_OFF = "CLEAN MODE OFF";
// Lines 12 and 13 of an eleven-line file, as the reader fills them in; a
// line 12 that says NOT_READ writes the file back with eleven lines.
constexpr std::string_view NOT_READ = "NOT READ";
constexpr std::string_view UNKNOWN = "UNKNOWN";

constexpr std::size_t DROP_TEXT_MAX = 255;      // a text line is cut here
constexpr std::size_t DROP_FLAG_LINE_MAX = 80;  // the fairy and clean-mode lines

// Lines 2, 5, 7 and 8, for a writer that keeps no door values of its own.
struct DropDoorLines {
    std::uint8_t graphics_mode = 0;
    std::int32_t minutes_at_start = 0;  // written back: the minutes left
    std::string user_first_name;
    std::string user_last_name;
};

// A free-form integer line: the number (blank lines before it skipped, text
// being run-time error 106), then the rest of its line skipped. The error's
// detail for the sysop names the file (`path`), the line and what it holds.
std::int64_t read_drop_number(platform::TextReader& r, std::string_view path = {});
// True when nothing but blanks and line ends is left, so that the next
// number reads as 0.
bool drop_numbers_ended(const platform::TextReader& r);

// Reads the file into `drop` and into the door values `door` (any record
// with DropDoorLines' field names), each value as soon as its line is read.
// At the end of an eleven-line file lines 12 and 13 read NOT_READ and
// UNKNOWN and clean mode is off.
template <typename DoorValues>
void read_drop_file(platform::TextReader& r, DropInfo& drop, DoorValues& door,
                    std::string_view path = {}) {
    drop.player_record_number = static_cast<std::uint16_t>(read_drop_number(r, path));
    door.graphics_mode = static_cast<decltype(door.graphics_mode)>(read_drop_number(r, path));
    drop.line3_text = r.read_line(DROP_TEXT_MAX);
    if (r.read_line(DROP_FLAG_LINE_MAX) == FAIRY_YES) drop.has_fairy = true;
    door.minutes_at_start = static_cast<decltype(door.minutes_at_start)>(read_drop_number(r, path));
    drop.line6_text = r.read_line(DROP_TEXT_MAX);
    door.user_first_name = r.read_line(DROP_TEXT_MAX);
    door.user_last_name = r.read_line(DROP_TEXT_MAX);
    drop.comm_port = static_cast<std::uint8_t>(read_drop_number(r, path));
    drop.ended_before_speed = drop_numbers_ended(r);
    drop.connect_speed = static_cast<std::int32_t>(read_drop_number(r, path));
    drop.locked_speed = static_cast<std::int32_t>(read_drop_number(r, path));
    if (!r.eof()) {
        drop.line12_text = r.read_line(DROP_TEXT_MAX);
        drop.line13_text = r.read_line(DROP_TEXT_MAX);
        drop.clean_mode = r.read_line(DROP_FLAG_LINE_MAX) == CLEAN_MODE_ON;
    } else {
        drop.line12_text = NOT_READ;
        drop.line13_text = UNKNOWN;
        drop.clean_mode = false;
    }
}

// The file's lines: eleven, or fourteen unless line 12 is NOT_READ.
std::vector<std::string> drop_file_lines(const DropInfo& drop, const DropDoorLines& door);

// Whether the file's fourth line says FAIRY_YES.
bool drop_file_fairy(std::string_view text);

}  // namespace formats
