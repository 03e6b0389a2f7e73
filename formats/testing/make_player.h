// A character for tests: a level-4 fighter with some gold and gems, its
// ident name the upper-cased name, the record's other bytes zero.
#pragma once

#include <cstdint>
#include <string>

#include "formats/player_record.h"
#include "platform/text.h"

namespace formats::testing {

inline PlayerRecord make_player(std::string name, std::uint8_t sex = 0,
                                std::int16_t spouse_record = -1) {
    PlayerRecord p = decode_player(std::string(PLAYER_RECORD_SIZE, '\0'));
    p.ident_name = platform::upper_text(name);
    p.name = std::move(name);
    p.sex = sex;
    p.spouse_record = spouse_record;
    p.hit_points = 40;
    p.max_hit_points = 50;
    p.weapon_name = "Short Sword";
    p.armour_name = "Leather Vest";
    p.forest_fights = 20;
    p.player_fights = 3;
    p.gold = 1500;
    p.bank = 12000;
    p.defence = 18;
    p.attack = 25;
    p.charm = 9;
    p.level = 4;
    p.gems = 6;
    p.experience = 3400;
    p.skill_class = 1;
    p.skill_level = {2, 0, 0};
    p.skill_uses = {1, 0, 0};
    return decode_player(encode_player(p));   // raw settled on the field values
}

}  // namespace formats::testing
