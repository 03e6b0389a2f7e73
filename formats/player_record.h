// The host's character record in PLAYER.DAT: 236 bytes, little-endian,
// text fields a length byte and the characters. The module reads and
// changes the fields named here; every other byte belongs to the host and
// is carried through unchanged in `raw`.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace formats {

constexpr std::size_t PLAYER_RECORD_SIZE = 236;

struct PlayerRecord {
    std::string name;                   // offset 0, up to 20
    std::string ident_name;             // 21, up to 50
    std::int16_t hit_points = 0;        // 72
    std::int16_t max_hit_points = 0;    // 78
    std::string weapon_name;            // 82
    std::int16_t forest_fights = 0;     // 105
    std::int16_t player_fights = 0;     // 107
    std::int32_t gold = 0;              // 109
    std::int32_t bank = 0;              // 113
    std::int16_t defence = 0;           // 117
    std::int16_t attack = 0;            // 119
    std::int16_t charm = 0;             // 121
    std::int16_t level = 0;             // 127
    std::string armour_name;            // 131
    std::int16_t gems = 0;              // 156
    std::int32_t experience = 0;        // 158
    std::uint8_t sex = 0;               // 162: 0 male, 5 female
    std::int16_t lays = 0;              // 166
    std::uint8_t skill_class = 0;       // 179: 1 Death Knight, 2 Mystical, 3 Thieving
    std::int16_t horse = 0;             // 180
    std::int16_t children = 0;          // 210
    std::array<std::int8_t, 3> skill_level{};   // 214
    std::array<std::int8_t, 3> skill_uses{};    // 217
    std::int16_t spouse_record = -1;    // 221: negative = not married to a player

    std::array<std::uint8_t, PLAYER_RECORD_SIZE> raw{};   // the record as read
};

// The fields from the bytes; `raw` keeps the bytes.
PlayerRecord decode_player(std::string_view bytes);
// The bytes: `raw` with the fields written over it.
std::string encode_player(const PlayerRecord& p);

}  // namespace formats
