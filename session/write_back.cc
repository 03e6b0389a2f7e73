// The session write-back; see write_back.h.
#include "session/write_back.h"

#include "console/console.h"
#include "platform/dos_file.h"
#include "session/lock_file.h"

namespace session {

namespace {

void write_locked_record(platform::Files& files, platform::Clock& clock, const std::string& path,
                         std::size_t size, std::uint32_t index, const std::string& bytes) {
    if (!file_exists(files, path)) return;
    lock_file(files, clock, path);
    platform::write_record(files, path, size, index, bytes);
    unlock_file(files, path);
}

}  // namespace

std::vector<std::string> drop_file_lines(const console::Console& c, const Session& s,
                                         std::int16_t minutes_left) {
    const DropInfo& drop = s.drop;
    const console::DoorState& door = c.door;
    std::vector<std::string> lines = {
        std::to_string(drop.player_record_number),
        std::to_string(door.graphics_mode),
        drop.line3_text,
        drop.has_fairy ? "FAIRY YES" : "FAIRY NO",
        std::to_string(minutes_left),
        drop.line6_text,
        door.user_first_name,
        door.user_last_name,
        std::to_string(drop.comm_port),
        std::to_string(drop.connect_speed),
        std::to_string(drop.locked_speed),
    };
    if (drop.line12_text != "NOT READ") {
        lines.push_back(drop.line12_text);
        lines.push_back(drop.line13_text);
        lines.push_back(drop.clean_mode ? "CLEAN MODE ON" : "CLEAN MODE OFF");
    }
    return lines;
}

void session_write_back(console::Console& c, Session& s) {
    if (!s.records_read) return;
    platform::Files& files = c.os.files;
    write_locked_record(files, c.os.clock, s.daily_path, module::DAILY_RECORD_SIZE, s.daily_index,
                        module::encode_daily(s.daily));
    write_locked_record(files, c.os.clock, s.player_path, module::PLAYER_RECORD_SIZE,
                        s.drop.player_record_number, module::encode_player(s.player));
    if (file_exists(files, s.drop_path))
        platform::replace_text(files, s.drop_path, drop_file_lines(c, s, console::minutes_left(c)));
}

}  // namespace session
