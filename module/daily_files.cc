// The game day (GB2TIME.DAT) and the callers' search counts of that day
// (BERY2.DAT), both in the program's directory.
//
// Every record is written whole in one write, and a new file is created
// holding its record, so a run cut short never leaves a half-written record
// or an empty day file behind. A BERY2.DAT without any record is treated
// as a missing one: the day starts afresh.
#include "module/daily_files.h"

#include "formats/file_names.h"
#include "platform/dos_file.h"
#include "session/daily_search.h"
#include "session/lock_file.h"

namespace module {
namespace {

using formats::TIME_FILE;

std::string time_path(const Door& d) { return d.ses.program_dir + TIME_FILE; }

TimeRecord today_record(Door& d) {
    platform::DosDate t = d.os.clock.today();
    return {t.year, t.month, t.day};
}

// Creates (or replaces) a file that holds exactly the given bytes, all or
// nothing.
void create_with(Door& d, const std::string& path, std::string_view bytes) {
    platform::write_whole(d.os.files, path, bytes);
}

// A day file too short to hold its first record counts as a missing one,
// so one bad day (a full disk) cannot stop the door for good.
bool time_file_usable(Door& d, const std::string& path) {
    return session::file_exists(d.os.files, path) &&
           platform::record_count(d.os.files, path, TIME_RECORD_SIZE) > 0;
}

bool daily_file_has_records(Door& d) {
    return session::file_exists(d.os.files, d.ses.daily_path) &&
           platform::record_count(d.os.files, d.ses.daily_path, DAILY_RECORD_SIZE) > 0;
}

DailyRecord fresh_record(const Door& d) {
    DailyRecord r;
    r.daily_name = d.ses.player.ident_name.substr(0, 50);
    r.searches_left = static_cast<std::int8_t>(d.game.searches_per_day);
    return r;
}

}  // namespace

void check_day(Door& d) {
    const TimeRecord today = today_record(d);
    const std::string path = time_path(d);
    if (!time_file_usable(d, path)) {
        d.ses.time = today;
        create_with(d, path, encode_time(d.ses.time));
    }
    session::FileLock lock(d.os.files, d.os.clock, path);
    d.ses.time = decode_time(platform::read_record(d.os.files, path, TIME_RECORD_SIZE, 0));
    lock.release();

    if (!daily_file_has_records(d)) {
        daily_reset(d);
    } else {
        d.ses.daily_exists = true;
    }
    // Field by field, as the day was always compared: a later date always
    // starts a new day, and so does a clock set back to a later day of the
    // month. After a reset the stored date is today, so nothing repeats.
    if (d.ses.time.day < today.day) daily_reset(d);
    if (d.ses.time.month < today.month) daily_reset(d);
    if (d.ses.time.year < today.year) daily_reset(d);
}

void daily_reset(Door& d) {
    d.ses.time = today_record(d);
    if (session::file_exists(d.os.files, d.ses.daily_path))
        platform::erase_file(d.os.files, d.ses.daily_path);
    create_with(d, d.ses.daily_path, encode_daily(d.ses.daily));

    const std::string path = time_path(d);
    session::FileLock lock(d.os.files, d.os.clock, path);
    platform::write_record(d.os.files, path, TIME_RECORD_SIZE, 0, encode_time(d.ses.time));
    lock.release();
    d.ses.daily_exists = false;
}

void find_daily_record(Door& d) {
    session::Session& s = d.ses;
    // The day check and the caller's record are one step under BERY2.DAT's
    // lock. Apart, two nodes starting at once could both find no day file,
    // both start the day and each create the file holding its own record:
    // the first caller's record would be lost, and both would write back
    // at record 0.
    session::FileLock lock(d.os.files, d.os.clock, s.daily_path);
    check_day(d);
    s.daily_index = 0;
    if (s.daily_exists) {
        const std::uint32_t count =
            platform::record_count(d.os.files, s.daily_path, DAILY_RECORD_SIZE);
        std::uint32_t found = 0;
        if (session::find_daily_by_name(d.os, s.daily_path, count, s.player.ident_name, found,
                                        s.daily)) {
            s.daily_index = found;
        } else {
            s.daily_index = session::daily_append_index(count);
            s.daily = fresh_record(d);
        }
        platform::write_record(d.os.files, s.daily_path, DAILY_RECORD_SIZE, s.daily_index,
                               encode_daily(s.daily));
    } else {
        s.daily = fresh_record(d);
        create_with(d, s.daily_path, encode_daily(s.daily));
    }
    lock.release();
}

}  // namespace module
