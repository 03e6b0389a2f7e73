// The session write-back; see write_back.h.
#include "session/write_back.h"

#include "console/console.h"
#include "platform/dos_file.h"
#include "session/daily_search.h"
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

bool daily_name_at(platform::Files& files, const std::string& path, std::uint32_t index,
                   const std::string& name) {
    return formats::decode_daily(platform::read_record(files, path, formats::DAILY_RECORD_SIZE,
                                                       index)).daily_name == name;
}

// The record that is the caller's now. Ordinarily the one found at the
// start, still holding the caller's name. But another node may have started
// a new day since (BERY2.DAT replaced, another caller at that index, or
// fewer records): then the caller's record is looked for by name, or goes
// at the end, as at the start, and never over another caller's record.
std::uint32_t caller_daily_index(platform::Services& os, const Session& s) {
    const std::string& path = s.daily_path;
    const std::string& name = s.daily.daily_name;
    const std::uint32_t count = platform::record_count(os.files, path, formats::DAILY_RECORD_SIZE);
    if (s.daily_index < count && daily_name_at(os.files, path, s.daily_index, name))
        return s.daily_index;
    std::uint32_t found = 0;
    formats::DailyRecord stored;
    if (find_daily_by_name(os, path, count, name, found, stored)) return found;
    return daily_append_index(count);
}

void write_daily_record(platform::Services& os, Session& s) {
    if (!file_exists(os.files, s.daily_path)) return;
    FileLock lock(os.files, os.clock, s.daily_path);
    s.daily_index = caller_daily_index(os, s);
    platform::write_record(os.files, s.daily_path, formats::DAILY_RECORD_SIZE, s.daily_index,
                           formats::encode_daily(s.daily));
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
    write_daily_record(c.os, s);
    write_locked_record(files, c.os.clock, s.player_path, formats::PLAYER_RECORD_SIZE,
                        s.drop.player_record_number, formats::encode_player(s.player));
    if (file_exists(files, s.drop_path))
        platform::rewrite_text(files, s.drop_path, drop_file_lines(c, s, console::minutes_left(c)));
}

}  // namespace session
