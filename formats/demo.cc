// The demo installation velmhost init writes.
#include "formats/demo.h"

#include "formats/drop_file.h"
#include "formats/file_names.h"
#include "formats/host_files.h"
#include "formats/module_config.h"
#include "platform/dos_file.h"
#include "platform/runtime.h"

namespace formats {
namespace {

// An empty directory becomes "./", "x" becomes "x/", and "x/" is left as it is.
std::string with_slash(std::string_view dir) {
    std::string d(dir);
    if (d.empty()) d = ".";
    if (d.back() != '/') d += '/';
    return d;
}

void put(platform::Files& files, const std::string& path, const std::vector<std::string>& lines) {
    platform::rewrite_text(files, path, lines);
}

}  // namespace

// For "demo", this gives "demo/velm/" for the host and "demo/glombery/" for the module.
Installation installation(std::string_view dir) {
    Installation inst;
    inst.root = with_slash(dir);
    inst.host_dir = inst.root + "velm/";
    inst.module_dir = inst.root + "glombery/";
    return inst;
}

PlayerRecord host_character(std::string_view name, std::string_view ident_name, std::uint8_t sex,
                            std::int16_t spouse_record, std::string_view weapon_name,
                            std::string_view armour_name, const CharacterStats& s,
                            std::uint8_t skill_class) {
    // Starts from a decoded all-zero record, so every field not set below reads as zero.
    formats::PlayerRecord p =
        formats::decode_player(std::string(formats::PLAYER_RECORD_SIZE, '\0'));
    p.name = name;
    p.ident_name = ident_name;
    p.sex = sex;
    p.spouse_record = spouse_record;
    p.weapon_name = weapon_name;
    p.armour_name = armour_name;
    p.level = s.level;
    p.hit_points = s.hit_points;
    // Each character starts at full health.
    p.max_hit_points = s.hit_points;
    p.attack = s.attack;
    p.defence = s.defence;
    p.charm = s.charm;
    p.gems = s.gems;
    p.children = s.children;
    p.horse = s.horse;
    p.gold = s.gold;
    p.bank = s.bank;
    p.experience = s.experience;
    p.forest_fights = 15;
    p.player_fights = 3;
    p.skill_class = skill_class;
    // skill_class counts from 1, so class 1 fills index 0. Level 6, for example, gives skill level
    // 3 and 2 uses.
    p.skill_level[skill_class - 1] = static_cast<std::int8_t>(s.level / 2);
    p.skill_uses[skill_class - 1] = static_cast<std::int8_t>(s.level / 3);
    // The encode and decode round trip returns the record exactly as it will read back from the
    // player file.
    return formats::decode_player(formats::encode_player(p));
}

// The spouse numbers are positions in this list, since write_demo stores the records in this
// order: Wren (1) names 2, and Tobin (2) names 1. A value of -1 names no player.
std::vector<DemoCharacter> demo_characters() {
    return {
        // Married to the built-in spouse Quenna (MARRAGE.DAT names record 0).
        {host_character("Bram", "Bram Bramble", 0, -1, "`@Long Sword", "Chain Mail",
                        {6, 85, 64, 48, 12, 9, 1, 0, 2400, 15000, 48210}, 1),
         "Bram", "Bramble"},
        // Wren and Tobin are married to each other.
        {host_character("Wren the Swift", "Wren Willow", 5, 2, "Short Bow", "Leather Vest",
                        {4, 52, 33, 27, 20, 4, 0, 1, 900, 3100, 9800}, 3),
         "Wren", "Willow"},
        {host_character("Tobin Ironfoot", "Tobin Tanner", 0, 1, "Battle Axe", "Scale Armour",
                        {8, 140, 110, 95, 7, 15, 2, 1, 12500, 80000, 230450}, 1),
         "Tobin", "Tanner"},
        // Married to the built-in spouse Dorrivask (MARBARD.DAT names record 3).
        {host_character("Mira Moonshade", "Mira Marsh", 5, -1, "Silver Dagger", "Cloak",
                        {3, 38, 20, 16, 25, 2, 0, 0, 310, 800, 2950}, 2),
         "Mira", "Marsh"},
        {host_character("Gorm", "Gorm Granite", 0, -1, "Club", "Coat",
                        {1, 20, 8, 5, 1, 0, 0, 0, 120, 0, 40}, 2),
         "Gorm", "Granite"},
    };
}

// Any nonzero byte at FAIRY_BYTE counts as having a fairy.
bool has_fairy(const formats::PlayerRecord& p) { return p.raw[FAIRY_BYTE] != 0; }

std::string node_file_text() { return "; the demo host's node\r\nSTATUS ON\r\n"; }

std::string node_file_path(const Installation& inst, int node) {
    return inst.host_dir + "NODE" + std::to_string(node) + ".DAT";
}

std::string drop_file_path(const Installation& inst, int node) {
    return formats::drop_file_path(inst.host_dir, static_cast<unsigned>(node));
}

// Records are concatenated in list order, so a character's index is its record number. Any write
// failure ends the program through run_error with the file error code.
void write_demo(platform::Files& files, const Installation& inst) {
    std::string players;
    for (const DemoCharacter& c : demo_characters()) players += formats::encode_player(c.record);
    if (int err = files.write_all(inst.host_dir + formats::PLAYER_FILE, players)) platform::run_error(static_cast<std::uint16_t>(err));
    put(files, inst.host_dir + "VELM.EXE", {"The demo host's marker: VELM lives here."});
    put(files, inst.host_dir + "MARRAGE.DAT", {"0"});
    put(files, inst.host_dir + "MARBARD.DAT", {"3"});
    put(files, formats::news_path(inst.host_dir),
        {"`2  The `0Demo Realm `2opens its gates for a new day.", formats::news_separator(32)});
    put(files, inst.host_dir + "3RDPARTY.DAT",
        {inst.module_dir + "GLOMBERY.EXE *", "`$T`%he `$F`!orest `$G`%lombery `%v2.00"});
    // Writes one node file for each of nodes 1 to DEMO_NODES.
    for (int node = 1; node <= DEMO_NODES; ++node)
        if (int err = files.write_all(node_file_path(inst, node), node_file_text()))
            platform::run_error(static_cast<std::uint16_t>(err));
    put(files, inst.module_dir + formats::CONFIG_FILE,
        formats::module_config_lines(
            {inst.host_dir, "The Demo Realm BBS", "Demo", "Sysop", "`%The Keeper"}));
}

// Writes a host with no players at all and "-1" in both marriage files, together with the same
// node files and a module config.
void write_empty(platform::Files& files, const Installation& inst) {
    if (int err = files.write_all(inst.host_dir + formats::PLAYER_FILE, ""))
        platform::run_error(static_cast<std::uint16_t>(err));
    put(files, inst.host_dir + "VELM.EXE", {"The host's marker: VELM lives here."});
    put(files, inst.host_dir + "MARRAGE.DAT", {"-1"});
    put(files, inst.host_dir + "MARBARD.DAT", {"-1"});
    for (int node = 1; node <= DEMO_NODES; ++node)
        if (int err = files.write_all(node_file_path(inst, node), node_file_text()))
            platform::run_error(static_cast<std::uint16_t>(err));
    put(files, inst.module_dir + formats::CONFIG_FILE,
        formats::module_config_lines({inst.host_dir, "A VELM BBS", "The", "Sysop", "`%The Sysop"}));
}

std::vector<std::string> drop_file_lines(const DemoCharacter& who, std::uint16_t record,
                                         std::int32_t connect_speed, int minutes_left,
                                         std::uint8_t graphics_mode) {
    // A connect speed of 0 marks a local call: port 0 and locked speed 0. Any other speed puts the
    // caller on port 1, locked at 38400.
    const bool local = connect_speed == 0;
    formats::DropInfo drop;
    drop.player_record_number = record;
    drop.line3_text = "1";
    drop.has_fairy = has_fairy(who.record);
    drop.line6_text = "0";
    drop.comm_port = local ? 0 : 1;
    drop.connect_speed = connect_speed;
    drop.locked_speed = local ? 0 : 38400;
    drop.line12_text = "0";
    drop.line13_text = "0";
    drop.clean_mode = false;
    return formats::drop_file_lines(
        drop, {graphics_mode, minutes_left, who.user_first_name, who.user_last_name});
}

DemoCharacter caller_for(const formats::PlayerRecord& record, std::uint16_t number) {
    std::vector<DemoCharacter> demo = demo_characters();
    // A demo character is recognised only when the number is in range and the names match. It then
    // keeps its own first and last names but takes the given, current record.
    if (number < demo.size() && demo[number].record.name == record.name) {
        DemoCharacter c = demo[number];
        c.record = record;
        return c;
    }
    std::string first = record.ident_name.empty() ? record.name : record.ident_name;
    // A one-word name has no surname: none is made up.
    std::string last;
    // The split is at the first blank: "Wren Willow" gives "Wren" and "Willow", "Mary Ann Lee"
    // gives "Mary" and "Ann Lee", and "Gorm" gives "Gorm" and "".
    if (std::size_t sp = first.find(' '); sp != std::string::npos) {
        last = first.substr(sp + 1);
        first = first.substr(0, sp);
    }
    return {record, first, last};
}

}  // namespace formats
