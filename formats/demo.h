// The demo installation: a host directory with the files the host game
// keeps (characters, marriages, news, node files) and a module directory
// with the programs' configuration. velmhost init writes it, and the tests'
// scratch installations are made from it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/player_record.h"
#include "platform/files.h"

namespace formats {

// DIR/velm/ holds the host's files, DIR/glombery/ the module.
struct Installation {
    std::string root;           // all three end in '/'
    std::string host_dir;
    std::string module_dir;
};
Installation installation(std::string_view dir);

// The numbers of a character the demo host makes; what is not given is 0.
struct CharacterStats {
    std::int16_t level = 0, hit_points = 0, attack = 0, defence = 0, charm = 0, gems = 0,
                 children = 0, horse = 0;
    std::int32_t gold = 0, bank = 0, experience = 0;
};
// A character as the demo host makes one, its own and a new caller's alike:
// every other byte of the record zero, full hit points, 15 forest fights and
// 3 player fights, and in its skill class (1 to 3) a skill level of half its
// level and uses of a third of it.
PlayerRecord host_character(std::string_view name, std::string_view ident_name, std::uint8_t sex,
                            std::int16_t spouse_record, std::string_view weapon_name,
                            std::string_view armour_name, const CharacterStats& s,
                            std::uint8_t skill_class);

// One of the demo's characters with the BBS user who plays it.
struct DemoCharacter {
    PlayerRecord record;
    std::string user_first_name;
    std::string user_last_name;
};
std::vector<DemoCharacter> demo_characters();

constexpr int DEMO_NODES = 4;

// The demo host keeps a character's fairy in the last byte of its
// PLAYER.DAT record (a byte the module carries through untouched): it
// writes the flag into the drop file and takes it back from there after
// the door has run.
constexpr std::size_t FAIRY_BYTE = 235;
bool has_fairy(const PlayerRecord& p);

// Writes the host's files and GLOMBERY.CFG (the directories must exist; the
// programs are copied by the caller). Existing files are replaced.
void write_demo(platform::Files& files, const Installation& inst);

// The host's files for a sysop whose callers come from BBS software: no
// characters (an empty PLAYER.DAT), no news, nobody married, the demo's
// node files, and GLOMBERY.CFG pointing at the host directory; the host's
// list of extra places is left to setup's Install.
void write_empty(platform::Files& files, const Installation& inst);

// NODE<n>.DAT as the demo host writes it.
std::string node_file_text();
std::string node_file_path(const Installation& inst, int node);
std::string drop_file_path(const Installation& inst, int node);

// The drop file for a caller on `node` playing character `record`:
// fourteen lines, the user's names as the BBS keeps them (mixed case),
// the fairy as the host keeps it.
// A local caller (connect_speed 0) or a remote one on port 1; an ANSI
// caller unless `graphics_mode` says otherwise.
std::vector<std::string> drop_file_lines(const DemoCharacter& who, std::uint16_t record,
                                         std::int32_t connect_speed, int minutes_left,
                                         std::uint8_t graphics_mode = 3);

// The user for a record: the demo's own when there is one, else the
// character's name split at its first blank (a one-word name: no surname).
DemoCharacter caller_for(const PlayerRecord& record, std::uint16_t number);

}  // namespace formats
