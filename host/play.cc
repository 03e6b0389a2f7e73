// Around one run of the door: the drop file before, the report after.
#include "host/play.h"

#include "formats/daily_record.h"
#include "formats/drop_file.h"
#include "formats/file_names.h"
#include "formats/host_files.h"
#include "formats/text.h"
#include "host/sysop_text.h"
#include "module/format.h"
#include "platform/dos_file.h"
#include "platform/runtime.h"

namespace host {
namespace {

// Any read failure, a missing file included, gives "" here, so a snapshot taken before the news or
// mail file exists compares as empty and added() later reports the whole file.
std::string contents_or_empty(platform::Files& files, const std::string& path) {
    std::string out;
    if (files.read_all(path, out) != platform::DOS_OK) out.clear();
    return out;
}

// Lines of a text, colour codes taken out for reading on a terminal.
std::vector<std::string> plain_lines(const std::string& text) {
    std::vector<std::string> out;
    platform::TextReader r{text, 0};
    while (!r.eof()) out.push_back(visible(formats::strip_all_codes(r.read_line(255))));
    return out;
}

// What was added to a file the door only appends to; all of it when the
// file was replaced meanwhile.
std::string added(const std::string& before, const std::string& after) {
    // When `before` is a prefix of `after`, only the tail is new: "a\r\n" then "a\r\nb\r\n" gives
    // "b\r\n". An empty `before` always matches, which yields all of `after`. A shorter or
    // different `after` fails the compare, which also yields all of `after`.
    if (after.compare(0, before.size(), before) == 0) return after.substr(before.size());
    return after;
}

using formats::PlayerRecord;

// One reported number: its label and a getter that widens the record's field to int32, so
// describe_changes can treat every field alike in one loop.
struct Field {
    const char* label;
    std::int32_t (*get)(const PlayerRecord&);
};
// The report lists changed fields in this order. A new field needs only a row here.
constexpr Field FIELDS[] = {
    {"Experience", [](const PlayerRecord& p) -> std::int32_t { return p.experience; }},
    {"Level", [](const PlayerRecord& p) -> std::int32_t { return p.level; }},
    {"Hit points", [](const PlayerRecord& p) -> std::int32_t { return p.hit_points; }},
    {"Max hit points", [](const PlayerRecord& p) -> std::int32_t { return p.max_hit_points; }},
    {"Forest fights", [](const PlayerRecord& p) -> std::int32_t { return p.forest_fights; }},
    {"Player fights", [](const PlayerRecord& p) -> std::int32_t { return p.player_fights; }},
    {"Gold in hand", [](const PlayerRecord& p) -> std::int32_t { return p.gold; }},
    {"Gold in bank", [](const PlayerRecord& p) -> std::int32_t { return p.bank; }},
    {"Attack", [](const PlayerRecord& p) -> std::int32_t { return p.attack; }},
    {"Defense", [](const PlayerRecord& p) -> std::int32_t { return p.defence; }},
    {"Charm", [](const PlayerRecord& p) -> std::int32_t { return p.charm; }},
    {"Gems", [](const PlayerRecord& p) -> std::int32_t { return p.gems; }},
    {"Lay points", [](const PlayerRecord& p) -> std::int32_t { return p.lays; }},
    {"Children", [](const PlayerRecord& p) -> std::int32_t { return p.children; }},
    {"Death Knight uses", [](const PlayerRecord& p) -> std::int32_t { return p.skill_uses[0]; }},
    {"Mystical uses", [](const PlayerRecord& p) -> std::int32_t { return p.skill_uses[1]; }},
    {"Thieving uses", [](const PlayerRecord& p) -> std::int32_t { return p.skill_uses[2]; }},
};

std::string pad_right(std::string s, std::size_t width) {
    // Only pads and never truncates, so a value wider than its column pushes the rest of the line
    // right.
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

std::string change_line(const char* label, const std::string& before, const std::string& after) {
    // Two spaces, then the label in 20 columns and the old value in 14. "Level" with 5 then 6
    // gives "  Level" plus 15 spaces, then "5" plus 13 spaces, then "-> 6".
    return "  " + pad_right(label, 20) + pad_right(before, 14) + "-> " + after;
}

void describe_added(std::vector<std::string>& out, const char* heading, const std::string& before,
                    const std::string& after) {
    const std::string text = added(before, after);
    // Nothing new means no heading and no blank line, so an unchanged file leaves no trace in the
    // report.
    if (text.empty()) return;
    out.push_back("");
    out.push_back(heading);
    for (const std::string& l : plain_lines(text)) out.push_back("  " + l);
}

}  // namespace

std::string mail_path(const Installation& inst, std::uint16_t record) {
    return formats::mail_path(inst.host_dir, record);
}

void prepare_node(platform::Files& files, const Installation& inst, int node,
                  std::uint16_t record, std::int32_t connect_speed, int minutes_left,
                  std::uint8_t graphics_mode) {
    // The drop file is rebuilt from the record as it stands now, so nothing from a previous run's
    // drop file carries over.
    formats::PlayerRecord p = formats::decode_player(platform::read_record(
        files, inst.host_dir + formats::PLAYER_FILE, formats::PLAYER_RECORD_SIZE, record));
    platform::rewrite_text(files, drop_file_path(inst, node),
                           drop_file_lines(caller_for(p, record), record, connect_speed,
                                           minutes_left, graphics_mode));
    // An existing node file is kept as it is. A failed write stops the run through run_error with
    // the DOS error code.
    if (!files.can_read(node_file_path(inst, node))) {
        if (int err = files.write_all(node_file_path(inst, node), node_file_text()))
            platform::run_error(static_cast<std::uint16_t>(err));
    }
}

Snapshot take_snapshot(platform::Files& files, const Installation& inst, std::uint16_t record) {
    Snapshot s;
    // Called once before the door and once after. describe_changes compares the two results.
    s.player = formats::decode_player(platform::read_record(
        files, inst.host_dir + formats::PLAYER_FILE, formats::PLAYER_RECORD_SIZE, record));
    s.fairy = has_fairy(s.player);
    std::string daily = contents_or_empty(files, inst.module_dir + formats::DAILY_FILE);
    // Walks the daily file in whole records. A trailing partial record is never read: two records
    // plus 5 bytes reads two.
    for (std::size_t at = 0; at + formats::DAILY_RECORD_SIZE <= daily.size();
         at += formats::DAILY_RECORD_SIZE) {
        const formats::DailyRecord d =
            formats::decode_daily(daily.substr(at, formats::DAILY_RECORD_SIZE));
        // The first record whose name matches wins. With no match, has_daily stays false and
        // searches_left stays 0.
        if (d.daily_name == s.player.ident_name) {
            s.has_daily = true;
            s.searches_left = d.searches_left;
            break;
        }
    }
    // News and mail are kept whole so added() can later cut out what the door appended.
    s.news = contents_or_empty(files, formats::news_path(inst.host_dir));
    s.mail = contents_or_empty(files, mail_path(inst, record));
    return s;
}

void settle_after_door(platform::Files& files, const Installation& inst, int node,
                       std::uint16_t record) {
    const std::string drop = contents_or_empty(files, drop_file_path(inst, node));
    // The fairy is taken from the drop file the door left behind, since that is where the door
    // records it.
    const std::uint8_t fairy = formats::drop_file_fairy(drop) ? 1 : 0;
    const std::string players = inst.host_dir + formats::PLAYER_FILE;
    // The record is patched as raw bytes rather than decoded and re-encoded, so every other byte
    // the door wrote stays exactly as it was. Only FAIRY_BYTE changes, to 0 or 1.
    std::string bytes = platform::read_record(files, players, formats::PLAYER_RECORD_SIZE, record);
    bytes[FAIRY_BYTE] = static_cast<char>(fairy);
    platform::write_record(files, players, formats::PLAYER_RECORD_SIZE, record, bytes);
}

std::vector<std::string> describe_changes(const Snapshot& before, const Snapshot& after) {
    std::vector<std::string> out;
    out.push_back("What changed for " + visible(after.player.name) + ":");
    bool any = false;
    for (const Field& f : FIELDS) {
        // `a` is the value before the run and `b` the value after.
        const std::int32_t a = f.get(before.player), b = f.get(after.player);
        if (a == b) continue;
        out.push_back(change_line(f.label, module::format_number(a), module::format_number(b)));
        any = true;
    }
    // Yes or no, as `show` and the game tell them.
    if (before.player.horse != after.player.horse) {
        // Only the value 1 reads as "yes"; any other horse value reads as "no".
        out.push_back(change_line("Horse", before.player.horse == 1 ? "yes" : "no",
                                  after.player.horse == 1 ? "yes" : "no"));
        any = true;
    }
    if (before.fairy != after.fairy) {
        out.push_back(change_line("Fairy", before.fairy ? "yes" : "no", after.fairy ? "yes" : "no"));
        any = true;
    }
    // Reported only when a daily record exists after the run. Before that record existed, the old
    // value shows as "-": none then 75 gives "- -> 75". A record that vanished prints nothing.
    if (after.has_daily && (!before.has_daily || before.searches_left != after.searches_left)) {
        out.push_back(change_line("Searches left today",
                                  before.has_daily ? std::to_string(before.searches_left) : "-",
                                  std::to_string(after.searches_left)));
        any = true;
    }
    // `any` covers only the character lines; news and mail sections follow either way.
    if (!any) out.push_back("  no change to the character");
    describe_added(out, "New in the daily news:", before.news, after.news);
    describe_added(out, "New mail:", before.mail, after.mail);
    return out;
}

}  // namespace host
