#include "sysop/sysop.h"

#include <gtest/gtest.h>

namespace sysop {
namespace {

TEST(Listing, ShowsEachNodeInColumns) {
    const struct { platform::SysopStatus s; std::string line; } cases[] = {
        {{1, false, false, 58, "BRAM BRAMBLE"},
         "   1  BRAM BRAMBLE" + std::string(18 + 2, ' ') + "remote     58  -"},
        {{255, true, true, -2, "A"}, " 255  A" + std::string(29 + 2, ' ') + "local      -2  attached"},
        // The caller's name is shown as the PC draws it; bytes that would
        // drive the sysop's terminal are not passed on.
        {{3, false, false, 5, "X\x1b]2;owned\x07\x8e"},
         "   3  X?]2;owned?\xc3\x84" + std::string(18 + 2, ' ') + "remote      5  -"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(c.line, listing_line(c.s));
    }
}

// A user who finds no door of its own hears whose doors it cannot see.
TEST(Listing, NamesTheUsersWhoseDoorsCannotBeSeen) {
    EXPECT_EQ("", other_users_note({}));
    EXPECT_EQ("Doors run by another user (uid 0) are seen only by that user and root.", other_users_note({0}));
    EXPECT_EQ("Doors run by another user (uid 0, 1001) are seen only by that user and root.",
              other_users_note({0, 1001}));
}

}  // namespace
}  // namespace sysop
