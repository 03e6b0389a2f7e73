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
    FileLock lock(files, clock, path);
    platform::write_record(files, path, size, index, bytes);
    lock.release();
}

}  // namespace

std::vector<std::string> drop_file_lines(const console::Console& c, const Session& s,
                                         std::int16_t minutes_left) {
    const console::DoorState& door = c.door;
    return formats::drop_file_lines(
        s.drop, {door.graphics_mode, minutes_left, door.user_first_name, door.user_last_name});
}

void session_write_back(console::Console& c, Session& s) {
    if (!s.records_read) return;
    // Once only: a write-back that failed is reported, not tried again by
    // the exit hook.
    s.records_read = false;
    platform::Files& files = c.os.files;
    write_locked_record(files, c.os.clock, s.daily_path, formats::DAILY_RECORD_SIZE, s.daily_index,
                        formats::encode_daily(s.daily));
    write_locked_record(files, c.os.clock, s.player_path, formats::PLAYER_RECORD_SIZE,
                        s.drop.player_record_number, formats::encode_player(s.player));
    if (file_exists(files, s.drop_path))
        platform::rewrite_text(files, s.drop_path, drop_file_lines(c, s, console::minutes_left(c)));
}

}  // namespace session
