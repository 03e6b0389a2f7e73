// The demo host's files, readable.
#include "host/show.h"

#include <cstdio>

#include "formats/file_names.h"
#include "formats/host_files.h"
#include "formats/text.h"
#include "host/play.h"
#include "host/sysop_text.h"
#include "module/format.h"
#include "platform/dos_file.h"

namespace host {
namespace {

// Records are read in file order, so a character's index in the returned vector is its record
// number, which `spouse_of` and `mail_path` rely on; the count comes from the file's size in
// fixed-size records.
std::vector<formats::PlayerRecord> read_players(platform::Files& files, const Installation& inst) {
    const std::string path = inst.host_dir + formats::PLAYER_FILE;
    std::vector<formats::PlayerRecord> out;
    const std::uint32_t n = platform::record_count(files, path, formats::PLAYER_RECORD_SIZE);
    for (std::uint32_t i = 0; i < n; ++i)
        out.push_back(formats::decode_player(
            platform::read_record(files, path, formats::PLAYER_RECORD_SIZE, i)));
    return out;
}

// The first number in a marriage file, or -1 when there is none.
long marriage(platform::Files& files, const std::string& path) {
    std::string text;
    if (files.read_all(path, text) != platform::DOS_OK) return -1;
    long n = -1;
    if (std::sscanf(text.c_str(), "%ld", &n) != 1) return -1;
    return n;
}

// A spouse record inside the table wins; otherwise a male character (sex 0, shown "M") whose index
// equals the Quenna file's number, or a female whose index equals the Dorrivask number, is married
// to that name. With 5 players, a `spouse_record` of 7 falls through to the marriage checks, and a
// missing marriage file's -1 matches no index.
std::string spouse_of(const std::vector<formats::PlayerRecord>& players, std::size_t i,
                      long quenna, long dorrivask) {
    const formats::PlayerRecord& p = players[i];
    if (p.spouse_record >= 0 && static_cast<std::size_t>(p.spouse_record) < players.size())
        return visible(players[static_cast<std::size_t>(p.spouse_record)].name);
    if (p.sex == 0 && quenna == static_cast<long>(i)) return "Quenna";
    if (p.sex != 0 && dorrivask == static_cast<long>(i)) return "Dorrivask";
    return "-";
}

// An unreadable file becomes a single "  (none)" line; otherwise each line loses its colour codes
// and is made visible before being indented by two spaces.
void add_text_file(std::vector<std::string>& out, platform::Files& files, const std::string& path) {
    std::string text;
    if (files.read_all(path, text) != platform::DOS_OK) {
        out.push_back("  (none)");
        return;
    }
    platform::TextReader r{text, 0};
    while (!r.eof()) out.push_back("  " + visible(formats::strip_all_codes(r.read_line(255))));
}

// A column of the table: stored text cut to width, shown safely, padded.
std::string cell(const std::string& s, int width) {
    const std::string out = s.substr(0, static_cast<std::size_t>(width));
    // The extra space is the gap between columns: "Bram" in width 16 gets 16 - 4 + 1 = 13 spaces,
    // and "#" in width 2 gets 2. The cut and the padding count stored bytes, so a control byte
    // shown as a two-character `^X` makes the cell wider.
    return visible(out) + std::string(static_cast<std::size_t>(width) - out.size() + 1, ' ');
}

}  // namespace

// The marriage files are read once, before the rows, and each row's index is passed on to
// `spouse_of`. The news section always appears, while a character's mail section appears only when
// its mail file can be read.
std::vector<std::string> show_installation(platform::Files& files, const Installation& inst) {
    std::vector<std::string> out;
    const std::vector<formats::PlayerRecord> players = read_players(files, inst);
    const long quenna = marriage(files, inst.host_dir + "MARRAGE.DAT");
    const long dorrivask = marriage(files, inst.host_dir + "MARBARD.DAT");
    out.push_back("Characters (" + inst.host_dir + formats::PLAYER_FILE + "):");
    // The header uses the same widths as the rows so that the columns line up; "Married to" is
    // last and unpadded, like the spouse text.
    out.push_back("  " + cell("#", 2) + cell("Name", 16) + cell("Sex", 3) + cell("Lvl", 3) +
                  cell("HP", 9) + cell("Gold", 10) + cell("Gems", 5) + cell("Experience", 11) +
                  cell("Horse", 5) + cell("Fairy", 5) + "Married to");
    for (std::size_t i = 0; i < players.size(); ++i) {
        const formats::PlayerRecord& p = players[i];
        out.push_back("  " + cell(std::to_string(i), 2) + cell(p.name, 16) +
                      cell(p.sex == 0 ? "M" : "F", 3) + cell(std::to_string(p.level), 3) +
                      cell(std::to_string(p.hit_points) + "/" + std::to_string(p.max_hit_points), 9) +
                      cell(module::format_number(p.gold), 10) + cell(std::to_string(p.gems), 5) +
                      cell(module::format_number(p.experience), 11) +
                      cell(p.horse == 1 ? "yes" : "no", 5) + cell(has_fairy(p) ? "yes" : "no", 5) +
                      spouse_of(players, i, quenna, dorrivask));
    }
    out.push_back("");
    out.push_back("Daily news (" + formats::news_path(inst.host_dir) + "):");
    add_text_file(out, files, formats::news_path(inst.host_dir));
    for (std::size_t i = 0; i < players.size(); ++i) {
        const std::string path = mail_path(inst, static_cast<std::uint16_t>(i));
        // A character with no readable mail file gets no heading at all, not a "(none)" line.
        if (!files.can_read(path)) continue;
        out.push_back("");
        out.push_back("Mail for " + visible(players[i].name) + " (" + path + "):");
        add_text_file(out, files, path);
    }
    return out;
}

}  // namespace host
