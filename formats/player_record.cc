// PLAYER.DAT's 236-byte record: the fields the module uses, decoded from
// and encoded over the bytes as read, so that the host's own bytes survive.
#include "formats/player_record.h"

#include <cstring>

#include "platform/text.h"

namespace formats {
namespace {

// Where each text field sits and how many characters its slot holds: the
// room up to the next field the module knows.
struct TextSlot { std::size_t offset; std::size_t capacity; };
constexpr TextSlot NAME_SLOT{0, 20};
constexpr TextSlot IDENT_SLOT{21, 50};
constexpr TextSlot WEAPON_SLOT{82, 22};
constexpr TextSlot ARMOUR_SLOT{131, 24};

using Raw = std::array<std::uint8_t, PLAYER_RECORD_SIZE>;

std::string get_text(const Raw& r, TextSlot s) {
    std::size_t len = r[s.offset];
    if (len > s.capacity) len = s.capacity;
    return std::string(reinterpret_cast<const char*>(&r[s.offset + 1]), len);
}

// A text is written only when it differs from what the bytes already say,
// so an unchanged field keeps every byte, a stray length byte included.
void put_text(Raw& r, TextSlot s, const std::string& text) {
    if (get_text(r, s) == text) return;
    std::size_t len = text.size() < s.capacity ? text.size() : s.capacity;
    r[s.offset] = static_cast<std::uint8_t>(len);
    std::memcpy(&r[s.offset + 1], text.data(), len);
}

template <typename T>
T get_int(const Raw& r, std::size_t offset) {
    return static_cast<T>(platform::get_le(r.data(), offset, sizeof(T)));
}

template <typename T>
void put_int(Raw& r, std::size_t offset, T value) {
    platform::put_le(r.data(), offset, sizeof(T), static_cast<std::uint32_t>(value));
}

}  // namespace

PlayerRecord decode_player(std::string_view bytes) {
    PlayerRecord p;
    std::size_t n = bytes.size() < PLAYER_RECORD_SIZE ? bytes.size() : PLAYER_RECORD_SIZE;
    std::memcpy(p.raw.data(), bytes.data(), n);
    const Raw& r = p.raw;
    p.name = get_text(r, NAME_SLOT);
    p.ident_name = get_text(r, IDENT_SLOT);
    p.hit_points = get_int<std::int16_t>(r, 72);
    p.max_hit_points = get_int<std::int16_t>(r, 78);
    p.weapon_name = get_text(r, WEAPON_SLOT);
    p.forest_fights = get_int<std::int16_t>(r, 105);
    p.player_fights = get_int<std::int16_t>(r, 107);
    p.gold = get_int<std::int32_t>(r, 109);
    p.bank = get_int<std::int32_t>(r, 113);
    p.defence = get_int<std::int16_t>(r, 117);
    p.attack = get_int<std::int16_t>(r, 119);
    p.charm = get_int<std::int16_t>(r, 121);
    p.level = get_int<std::int16_t>(r, 127);
    p.armour_name = get_text(r, ARMOUR_SLOT);
    p.gems = get_int<std::int16_t>(r, 156);
    p.experience = get_int<std::int32_t>(r, 158);
    p.sex = r[162];
    p.lays = get_int<std::int16_t>(r, 166);
    p.skill_class = r[179];
    p.horse = get_int<std::int16_t>(r, 180);
    p.children = get_int<std::int16_t>(r, 210);
    for (std::size_t i = 0; i < 3; ++i) {
        p.skill_level[i] = static_cast<std::int8_t>(r[214 + i]);
        p.skill_uses[i] = static_cast<std::int8_t>(r[217 + i]);
    }
    p.spouse_record = get_int<std::int16_t>(r, 221);
    return p;
}

std::string encode_player(const PlayerRecord& p) {
    Raw r = p.raw;
    put_text(r, NAME_SLOT, p.name);
    put_text(r, IDENT_SLOT, p.ident_name);
    put_int(r, 72, p.hit_points);
    put_int(r, 78, p.max_hit_points);
    put_text(r, WEAPON_SLOT, p.weapon_name);
    put_int(r, 105, p.forest_fights);
    put_int(r, 107, p.player_fights);
    put_int(r, 109, p.gold);
    put_int(r, 113, p.bank);
    put_int(r, 117, p.defence);
    put_int(r, 119, p.attack);
    put_int(r, 121, p.charm);
    put_int(r, 127, p.level);
    put_text(r, ARMOUR_SLOT, p.armour_name);
    put_int(r, 156, p.gems);
    put_int(r, 158, p.experience);
    r[162] = p.sex;
    put_int(r, 166, p.lays);
    r[179] = p.skill_class;
    put_int(r, 180, p.horse);
    put_int(r, 210, p.children);
    for (std::size_t i = 0; i < 3; ++i) {
        r[214 + i] = static_cast<std::uint8_t>(p.skill_level[i]);
        r[217 + i] = static_cast<std::uint8_t>(p.skill_uses[i]);
    }
    put_int(r, 221, p.spouse_record);
    return std::string(reinterpret_cast<const char*>(r.data()), r.size());
}

}  // namespace formats
