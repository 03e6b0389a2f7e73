// Finding, claiming or making a BBS caller's character.
#include "host/bbs_character.h"

#include <optional>

#include "formats/file_names.h"
#include "host/characters.h"
#include "host/passwords.h"
#include "platform/dos_file.h"
#include "platform/runtime.h"

namespace host {
namespace {

// The owner's say on the character at `record`; false when another claim
// came first and the owner must be read again.
bool settle_bbs_owner(platform::Files& files, platform::Clock& clock, const Installation& inst,
                      const std::string& tag, BbsCharacter& c) {
    // The owners are read again on each try, so a claim stored by another node since the last try
    // is seen.
    const auto owners = read_owners(files, password_path(inst));
    const auto it = owners.find(c.record);
    if (it == owners.end()) {
        bool taken = false;
        // `taken` reports that the record had an owner before this write. Returning false makes
        // the caller read again and judge that owner.
        store_owner(files, clock, password_path(inst), c.record, bbs_owner(tag), c.trouble, &taken);
        return !taken;
    }
    // A password hash marks a caller of velmhost serve. A hash-less owner with another tag is
    // another BBS. A matching tag leaves `refused` empty, so the character is this BBS's.
    if (!it->second.hash.empty())
        c.refused = c.player.name + " belongs to a caller of velmhost serve (it has a password)";
    else if (it->second.bbs != tag)
        c.refused = c.player.name + " belongs to the callers of BBS " + it->second.bbs;
    return true;
}

void find_bbs_character(platform::Files& files, platform::Clock& clock, const Installation& inst,
                        const std::string& alias, const std::string& tag, BbsCharacter& c) {
    std::optional<std::uint16_t> found = find_character(files, inst, alias);
    if (!found) {
        // A character that is made is stored with this BBS's tag as owner.
        const MadeCharacter m =
            add_character(files, clock, inst, new_character(alias, 0), bbs_owner(tag));
        c.trouble = m.trouble;
        if (!c.trouble.empty()) return;
        c.made = m.record.has_value();
        // Taken meanwhile: made by another node, whose owner decides.
        found = m.record ? m.record : find_character(files, inst, alias);
        if (!found) platform::run_error(platform::DOS_ACCESS_DENIED);
    }
    c.record = *found;
    c.player = formats::decode_player(platform::read_record(
        files, inst.host_dir + formats::PLAYER_FILE, formats::PLAYER_RECORD_SIZE, c.record));
    // A character made here already has this BBS as owner, so there is no owner to settle.
    if (c.made) return;
    // At most two rounds, and trouble from store_owner stops them.
    for (int tries = 0; tries < 2 && c.trouble.empty(); ++tries)
        if (settle_bbs_owner(files, clock, inst, tag, c)) return;
}

}  // namespace

BbsCharacter bbs_character(platform::Files& files, platform::Clock& clock, const Installation& inst,
                           const std::string& alias, const std::string& tag) {
    BbsCharacter c;
    // run_guarded gives a ProgramEnd only when the body ended with a run-time error, for example
    // the access-denied error above or a failing file.
    const std::optional<platform::ProgramEnd> failed =
        platform::run_guarded([&] { find_bbs_character(files, clock, inst, alias, tag, c); });
    // Trouble already named by add_character or store_owner is kept. Otherwise the end's detail is
    // used, or the host directory and the error code.
    if (failed && c.trouble.empty())
        c.trouble = failed->detail.empty() ? inst.host_dir + ": file error " +
                                                 std::to_string(failed->code)
                                           : failed->detail;
    return c;
}

}  // namespace host
