// INFO.<node>; see drop_file.h.
#include "formats/drop_file.h"

namespace formats {

std::int64_t read_drop_number(platform::TextReader& r) {
    std::int64_t value = r.read_integer();
    r.skip_line();
    return value;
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
