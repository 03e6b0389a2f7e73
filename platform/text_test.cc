/*
 * Tests the text helpers. Uppercasing changes only a to z, leaving punctuation and bytes above 7Fh
 * as they are. put_le and get_le write and read the given number of bytes, low byte first, without
 * touching the bytes around them.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

TEST(UpperText, OnlyAToZ) {
    EXPECT_EQ("LONG SWORD 2`@X", upper_text("Long sword 2`@x"));
    EXPECT_EQ("ABC/Z 1`$\x82\xE9{@[", upper_text("aBc/z 1`$\x82\xE9{@["));
    EXPECT_EQ('Q', upper_char('q'));
    EXPECT_EQ('`', upper_char('`'));
}

TEST(LittleEndian, LowByteFirstAndOnlyTheGivenBytes) {
    std::uint8_t b[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    put_le(b, 1, 2, 0x12345678);                    // the low 16 bits only
    EXPECT_EQ((std::vector<std::uint8_t>{0xAA, 0x78, 0x56, 0xAA, 0xAA, 0xAA}),
              std::vector<std::uint8_t>(b, b + 6));
    EXPECT_EQ(0x5678u, get_le(b, 1, 2));
    put_le(b, 1, 4, 0x80000001);
    EXPECT_EQ(0x80000001u, get_le(b, 1, 4));
    const std::uint8_t minus_one[2] = {0xFF, 0xFF};
    // get_le returns an unsigned value. Casting it to int16_t reads FFFFh as -1.
    EXPECT_EQ(-1, static_cast<std::int16_t>(get_le(minus_one, 0, 2)));
}

}  // namespace
}  // namespace platform
