// Reading the caller's character from the host's PLAYER.DAT and finding
// the spouse. The file is read under its lock; the record goes back only
// through the write-back at the end of the game.
#include "module/player_file.h"

#include "platform/dos_file.h"
#include "session/lock_file.h"

namespace module {
namespace {

struct BuiltInSpouse {
    const char* file;
    const char* name;
};
// Who the host's two built-in spouses are married to: a male character can
// marry Quenna, a female one Dorrivask.
constexpr BuiltInSpouse SPOUSE_OF_MALE{"MARRAGE.DAT", "Quenna"};
constexpr BuiltInSpouse SPOUSE_OF_FEMALE{"MARBARD.DAT", "Dorrivask"};

PlayerRecord read_record_at(Door& d, std::uint32_t index) {
    return decode_player(
        platform::read_record(d.os.files, d.ses.player_path, PLAYER_RECORD_SIZE, index));
}

// The first number of a marriage file: the record of the character married
// to that built-in spouse.
std::int16_t read_marriage(Door& d, const std::string& path) {
    session::FileLock lock(d.os.files, d.os.clock, path);
    platform::TextReader text = platform::open_text(d.os.files, path);
    auto record = static_cast<std::int16_t>(text.read_integer());
    text.skip_line();
    lock.release();
    return record;
}

}  // namespace

void read_player(Door& d) {
    session::FileLock lock(d.os.files, d.os.clock, d.ses.player_path);
    d.ses.player = read_record_at(d, d.ses.drop.player_record_number);
    d.game.start_children = d.ses.player.children;
    find_spouse(d, lock);
}

void find_spouse(Door& d, session::FileLock& player_lock) {
    const PlayerRecord& me = d.ses.player;
    if (me.spouse_record >= 0) {
        d.game.spouse_name = read_record_at(d, static_cast<std::uint32_t>(me.spouse_record)).name;
        player_lock.release();
        return;
    }
    player_lock.release();

    const BuiltInSpouse& spouse = me.sex == 0 ? SPOUSE_OF_MALE : SPOUSE_OF_FEMALE;
    const std::string path = d.ses.config.host_dir + spouse.file;
    if (!session::file_exists(d.os.files, path)) return;
    if (read_marriage(d, path) == d.ses.drop.player_record_number) d.game.spouse_name = spouse.name;
}

}  // namespace module
