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

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string players_path(const Installation& inst) { return inst.host_dir + formats::PLAYER_FILE; }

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
    for (std::size_t i = 0; i < count && i <= 0xFFFF; ++i) {
        const formats::PlayerRecord p = formats::decode_player(
            std::string_view(all).substr(i * formats::PLAYER_RECORD_SIZE, formats::PLAYER_RECORD_SIZE));
        if (same_name(p.name, name) || same_name(p.ident_name, name))
            return static_cast<std::uint16_t>(i);
    }
    return std::nullopt;
}

}  // namespace

std::string name_problem(std::string_view name) {
    if (name.size() < 2) return "A name has at least 2 characters.";
    if (name.size() > NAME_MAX_LENGTH) return "A name has at most 20 characters.";
    if (name.front() == ' ' || name.back() == ' ') return "A name does not start or end with a blank.";
    for (char ch : name) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x20 || b > 0x7E || ch == '`') return "Letters, digits, blanks and punctuation only.";
    }
    return {};
}

std::optional<std::uint16_t> find_character(platform::Files& files, const Installation& inst,
                                            std::string_view name) {
    return find_in(files, inst, name);
}

formats::PlayerRecord new_character(std::string_view name, std::uint8_t sex) {
    return formats::host_character(
        name, name, sex, -1, "Stick", "Coat",
        {.level = 1, .hit_points = 20, .attack = 10, .defence = 5, .charm = 1, .gold = 100}, 1);
}

std::optional<std::uint16_t> add_character(platform::Files& files, platform::Clock& clock,
                                           const Installation& inst,
                                           const formats::PlayerRecord& p) {
    const std::string path = players_path(inst);
    session::lock_file(files, clock, path);
    std::optional<std::uint16_t> out;
    const std::uint32_t count = platform::record_count(files, path, formats::PLAYER_RECORD_SIZE);
    if (count <= 0xFFFF && !find_in(files, inst, p.name) && !find_in(files, inst, p.ident_name)) {
        platform::write_record(files, path, formats::PLAYER_RECORD_SIZE, count,
                               formats::encode_player(p));
        out = static_cast<std::uint16_t>(count);
    }
    session::unlock_file(files, path);
    return out;
}

std::string in_play_lock_path(const Installation& inst) { return inst.host_dir + "INPLAY.LCK"; }

}  // namespace host
