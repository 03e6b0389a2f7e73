// The two readings of coded text.
#include "formats/text.h"

#include <gtest/gtest.h>

namespace formats {
namespace {

TEST(StripCodes, DropsOnlyColourCodes) {
    const struct { const char* in; const char* out; } cases[] = {
        {"`@Long Sword", "Long Sword"},
        {"`!a`#b`$c`%d`)e`0f`9g", "abcdefg"},
        {"`xkeep", "`xkeep"},          // not a colour code: both characters stay
        {"end`", "end`"},
        {"``1x", "`x"},                // the first backtick stays, "`1" goes
        {"plain", "plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(c.out, strip_codes(c.in));
    }
}

TEST(StripAllCodes, DropsEveryCodeAndALastBacktick) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"`$T`%he", "The"}, {"plain", "plain"}, {"end`", "end"}, {"``x", "x"},
        {"a`", "a"},        {"`", ""},          {"", ""},        {"a`bc`d", "ac"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(c.out, strip_all_codes(c.in));
    }
}

}  // namespace
}  // namespace formats
