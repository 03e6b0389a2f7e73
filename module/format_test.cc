/*
 * Checks the number and text helpers of format.h against fixed inputs and their exact output.
 */
#include "module/format.h"

#include <gtest/gtest.h>

namespace module {
namespace {

TEST(FormatNumber, GroupsThousandsWithCommas) {
    // -2147483647 - 1 is the lowest int32, written this way because 2147483648 does not fit an int
    // literal; it tests the unsigned magnitude.
    const struct { std::int32_t n; const char* text; } cases[] = {
        {0, "0"}, {7, "7"}, {999, "999"}, {1000, "1,000"}, {12345, "12,345"},
        {123456, "123,456"}, {1234567, "1,234,567"}, {-1000, "-1,000"}, {-12345, "-12,345"},
        {-999, "-999"}, {2147483647, "2,147,483,647"}, {-2147483647 - 1, "-2,147,483,648"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(c.text, format_number(c.n));
    }
}

TEST(TextHelpers, PlainRepeatUpper) {
    EXPECT_EQ("-12345", plain_number(-12345));
    EXPECT_EQ("", repeat_char(0, '='));
    EXPECT_EQ("", repeat_char(-3, '='));
    EXPECT_EQ("===", repeat_char(3, '='));
    // 400 is cut to the 255-character limit.
    EXPECT_EQ(255u, spaces(400).size());
    EXPECT_EQ("  ", spaces(2));
}

}  // namespace
}  // namespace module
