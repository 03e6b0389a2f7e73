// Finding and creating the host's characters.
#include "host/characters.h"

#include <cctype>

#include "formats/demo.h"
#include "formats/file_names.h"
#include "platform/dos_file.h"
#include "platform/runtime.h"
#include "session/lock_file.h"

namespace host {
namespace {

// Compares byte by byte after std::tolower, so "bram" matches "BRAM"; names of different lengths
// never match.
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string players_path(const Installation& inst) { return inst.host_dir + formats::PLAYER_FILE; }

// Reads the whole file and looks at whole records only: a file of 3.5 records' length is searched
// as 3, and the trailing part is ignored.
std::optional<std::uint16_t> find_in(platform::Files& files, const Installation& inst,
                                     std::string_view name) {
    const std::string path = players_path(inst);
    std::string all;
    // No file is no characters; one that is there but cannot be read is
    // trouble to report, never a name that is free.
    const std::uint16_t e = files.read_all(path, all);
    if (e == platform::DOS_FILE_NOT_FOUND) return std::nullopt;
    if (e != platform::DOS_OK) platform::file_error(e, path + ": cannot be read");
    const std::size_t count = all.size() / formats::PLAYER_RECORD_SIZE;
    // The index must fit the uint16_t record number, so at most 65536 records are searched.
    for (std::size_t i = 0; i < count && i <= 0xFFFF; ++i) {
        const formats::PlayerRecord p = formats::decode_player(
            std::string_view(all).substr(i * formats::PLAYER_RECORD_SIZE, formats::PLAYER_RECORD_SIZE));
        // A name matches either the character's name or its second name; the lowest record that
        // matches wins.
        if (same_name(p.name, name) || same_name(p.ident_name, name))
            return static_cast<std::uint16_t>(i);
    }
    return std::nullopt;
}

}  // namespace

// The checks run in order, so the first problem found is the one reported: "A" fails on length
// before anything else, and " Bo" fails on its leading blank. The length is counted in bytes, one
// per code page 437 character.
std::string name_problem(std::string_view name) {
    if (name.size() < 2) return "A name has at least 2 characters.";
    if (name.size() > NAME_MAX_LENGTH) return "A name has at most 20 characters.";
    if (name.front() == ' ' || name.back() == ' ') return "A name does not start or end with a blank.";
    for (char ch : name) {
        const auto b = static_cast<unsigned char>(ch);
        // Rejects control bytes, DEL and any byte above 0x7F that cp437_letter does not accept;
        // the backtick is rejected because it starts a colour code.
        if (b < 0x20 || b == 0x7F || (b > 0x7F && !cp437_letter(b)) || ch == '`')
            return "Letters, digits, blanks and punctuation only.";
    }
    return {};
}

// Accepts exactly 0x80 to 0x9A, 0xA0 to 0xA5 and 0xE1; every other high byte is refused.
bool cp437_letter(unsigned char b) {
    return (b >= 0x80 && b <= 0x9A) || (b >= 0xA0 && b <= 0xA5) || b == 0xE1;
}

std::optional<std::uint16_t> find_character(platform::Files& files, const Installation& inst,
                                            std::string_view name) {
    return find_in(files, inst, name);
}

// The one name fills both the name and the second name, so a new character can be found by either.
formats::PlayerRecord new_character(std::string_view name, std::uint8_t sex) {
    return formats::host_character(
        name, name, sex, -1, "Stick", "Coat",
        {.level = 1, .hit_points = 20, .attack = 10, .defence = 5, .charm = 1, .gold = 100}, 1);
}

namespace {

// Under PLAYER.DAT's lock: the owner first, then the record.
void append_owned(platform::Files& files, platform::Clock& clock, const Installation& inst,
                  const formats::PlayerRecord& p, const Owner& owner, MadeCharacter& made) {
    const std::string path = players_path(inst);
    // The count and the name checks below all run under PLAYER.DAT's lock, so no other maker can
    // append between the check and the write.
    session::FileLock lock(files, clock, path);
    const std::uint32_t count = platform::record_count(files, path, formats::PLAYER_RECORD_SIZE);
    // The names are checked again here because another node may have added either one since the
    // caller's own lookup. A file of 65536 records is also reported as taken, because the next
    // record number would not fit in 16 bits.
    if (count > 0xFFFF || find_in(files, inst, p.name) || find_in(files, inst, p.ident_name)) {
        made.taken = true;
        return;
    }
    // The new record goes at the end: with 12 records on file it becomes record 12.
    const auto record = static_cast<std::uint16_t>(count);
    // A line left for this record by a maker that never wrote the record
    // is replaced: the record is not there, so nobody owns it.
    if (!store_owner(files, clock, password_path(inst), record, owner, made.trouble)) return;
    const std::optional<platform::ProgramEnd> failed = platform::run_guarded([&] {
        platform::write_record(files, path, formats::PLAYER_RECORD_SIZE, count,
                               formats::encode_player(p));
    });
    if (!failed) {
        made.record = record;
        return;
    }
    // Uses the failure's own detail when it has one; otherwise it gives the path and the numeric
    // file error.
    made.trouble = failed->detail.empty() ? path + ": file error " + std::to_string(failed->code)
                                          : failed->detail;
    std::string undo;
    // Takes the owner's line out again, so that no line is left for a record that was never
    // written. If that also fails, both reasons are joined with "; ".
    if (!remove_owner(files, clock, password_path(inst), record, undo))
        made.trouble += "; " + undo;
}

}  // namespace

MadeCharacter add_character(platform::Files& files, platform::Clock& clock,
                            const Installation& inst, const formats::PlayerRecord& p,
                            const Owner& owner) {
    MadeCharacter made;
    // The guard also turns a failure outside the write into trouble, such as taking the lock or
    // find_in reporting an unreadable file.
    const std::optional<platform::ProgramEnd> failed =
        platform::run_guarded([&] { append_owned(files, clock, inst, p, owner, made); });
    // Trouble that append_owned has already set is kept as it is; only an unexplained failure gets
    // a message here.
    if (failed && made.trouble.empty())
        made.trouble = failed->detail.empty() ? players_path(inst) + ": file error " +
                                                    std::to_string(failed->code)
                                              : failed->detail;
    // Any trouble clears the record, so a caller never sees both a record and trouble at once.
    if (!made.trouble.empty()) made.record.reset();
    return made;
}

void set_character_sex(platform::Files& files, platform::Clock& clock, const Installation& inst,
                       std::uint16_t record, std::uint8_t sex) {
    const std::string path = players_path(inst);
    // A read, change and write of one record under the lock, so it cannot interleave with the
    // door's own write-back of the same file.
    session::FileLock lock(files, clock, path);
    formats::PlayerRecord p = formats::decode_player(
        platform::read_record(files, path, formats::PLAYER_RECORD_SIZE, record));
    p.sex = sex;
    platform::write_record(files, path, formats::PLAYER_RECORD_SIZE, record, formats::encode_player(p));
}

std::string in_play_lock_path(const Installation& inst) { return inst.host_dir + "INPLAY.LCK"; }

}  // namespace host
