/*
 * Tests the PLAYER.DAT codec, and the daily and time codecs, at the byte level. Each test builds
 * bytes, decodes them, changes or keeps fields, encodes again and compares bytes or offsets. A
 * patterned record makes every byte differ from its neighbours, so a field written one byte off or
 * a byte the encoder loses shows up as a mismatch.
 */
#include "formats/player_record.h"

#include <gtest/gtest.h>

#include "formats/daily_record.h"

namespace formats {
namespace {

// Byte i holds (i * 37 + 11) cut to a char, so byte 1 is 48 and byte 2 is 85.
std::string patterned_record() {
    std::string b(PLAYER_RECORD_SIZE, '\0');
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>(i * 37 + 11);
    // Sensible text lengths, so the fields decode to something readable.
    b[0] = 5;
    b[21] = 9;
    b[82] = 4;
    b[131] = 3;
    return b;
}

TEST(PlayerRecord, UnlistedBytesSurviveByteForByte) {
    std::string bytes = patterned_record();
    PlayerRecord p = decode_player(bytes);
    // The field values equal what `raw` already holds, so writing them over `raw` gives the input
    // back.
    EXPECT_EQ(bytes, encode_player(p));

    // Changing the fields the game changes leaves every other byte alone.
    p.gold += 1000;
    p.horse = 1;
    p.skill_uses[1] = 7;
    std::string out = encode_player(p);
    for (std::size_t i = 0; i < PLAYER_RECORD_SIZE; ++i) {
        // These are the bytes of the changed fields: gold is four bytes at 109, horse two at 180,
        // and skill_uses[1] is 217 + 1.
        bool gold = i >= 109 && i < 113, horse = i >= 180 && i < 182, uses = i == 218;
        if (!gold && !horse && !uses) {
            EXPECT_EQ(bytes[i], out[i]) << "byte " << i;
        }
    }
    // Decoding again shows that each new value landed at its own offset.
    EXPECT_EQ(p.gold, decode_player(out).gold);
    EXPECT_EQ(1, decode_player(out).horse);
    EXPECT_EQ(7, decode_player(out).skill_uses[1]);
}

TEST(PlayerRecord, StrayTextLengthIsKeptWhenTheTextIsUnchanged) {
    std::string bytes = patterned_record();
    // The weapon's text runs from 83 to the forest fights at 105, which leaves room for 22
    // characters.
    bytes[82] = static_cast<char>(200);    // longer than the weapon's slot
    PlayerRecord p = decode_player(bytes);
    EXPECT_EQ(22u, p.weapon_name.size());
    // The name is unchanged, so encoding keeps the length byte 200 from `raw` and does not write
    // 22.
    EXPECT_EQ(bytes, encode_player(p));
}

TEST(PlayerRecord, FieldsAtTheirOffsets) {
    PlayerRecord p = decode_player(std::string(PLAYER_RECORD_SIZE, '\0'));
    p.name = "Bram";
    p.ident_name = "BRAM THE BOLD";
    p.hit_points = -3;
    p.gold = 0x01020304;
    p.experience = -2;
    p.sex = 5;
    p.spouse_record = -1;
    p.skill_level = {1, -2, 3};
    std::string b = encode_player(p);
    ASSERT_EQ(PLAYER_RECORD_SIZE, b.size());
    EXPECT_EQ(std::string("\4Bram"), b.substr(0, 5));
    // The octal \15 is 13, the length of "BRAM THE BOLD".
    EXPECT_EQ(std::string("\15BRAM THE BOLD"), b.substr(21, 14));
    // Little-endian: -3 as a 16-bit value is 0xFFFD, low byte first.
    EXPECT_EQ(std::string("\xFD\xFF"), b.substr(72, 2));
    EXPECT_EQ(std::string("\4\3\2\1"), b.substr(109, 4));
    // -2 as a 32-bit value is 0xFFFFFFFE, written FE FF FF FF.
    EXPECT_EQ(std::string("\xFE\xFF\xFF\xFF"), b.substr(158, 4));
    EXPECT_EQ('\5', b[162]);
    EXPECT_EQ(std::string("\1\xFE\3"), b.substr(214, 3));
    EXPECT_EQ(std::string("\xFF\xFF"), b.substr(221, 2));
    PlayerRecord back = decode_player(b);
    EXPECT_EQ("Bram", back.name);
    EXPECT_EQ(-3, back.hit_points);
    EXPECT_EQ(-1, back.spouse_record);
}

TEST(DailyRecordCodec, RoundTripsAndCutsTheName) {
    // A 60-character name is cut to 50. The length byte 50 and 50 characters fill bytes 0 to 50,
    // so searches_left starts at 51, and -4 there is 0xFC.
    DailyRecord d{std::string(60, 'x'), -4};
    std::string b = encode_daily(d);
    ASSERT_EQ(DAILY_RECORD_SIZE, b.size());
    EXPECT_EQ(50, b[0]);
    EXPECT_EQ('\xFC', b[51]);
    DailyRecord back = decode_daily(b);
    EXPECT_EQ(std::string(50, 'x'), back.daily_name);
    EXPECT_EQ(-4, back.searches_left);

    TimeRecord t{2003, 1, 5};
    // The three values are 16-bit little-endian: 2003 is 0x07D3. The explicit length 6 keeps the
    // embedded zero bytes.
    EXPECT_EQ(std::string("\xD3\x07\1\0\5\0", 6), encode_time(t));
    TimeRecord tb = decode_time(encode_time(t));
    EXPECT_EQ(2003, tb.year);
    EXPECT_EQ(1, tb.month);
    EXPECT_EQ(5, tb.day);
}

}  // namespace
}  // namespace formats
