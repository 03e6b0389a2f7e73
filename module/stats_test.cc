/*
 * Checks show_stats' screen against exact rows: the two aligned columns, colours by screen cell,
 * and which optional lines appear. Each test loads the fixture's first character, Bram, into
 * memory, changes the fields it needs and types one key ahead for the closing more prompt. The
 * screen model is then read back row by row, or as one block of text for checks of whether a line
 * was shown.
 */
#include <gtest/gtest.h>

#include "module/game_ops.h"
#include "module/testing/game_fixture.h"

namespace module {
namespace {

using testing::GameFixture;

// Spaces of a given count, for building expected rows.
std::string pad(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

TEST(ShowStats, RowsLineUpInTwoColumns) {
    GameFixture g;
    g.load_caller();
    PlayerRecord& p = g.door.ses.player;
    p.experience = 1234567;
    // Only the 10 visible characters of "Long Sword" count, so 8 spaces follow it.
    p.weapon_name = "`@Long Sword";                 // the code does not count
    p.armour_name = "Enchanted Dragonscale";        // longer than 18: no padding
    p.children = 1;
    p.horse = 1;
    // Mystical has neither level nor uses and is left out; Thieving shows with 0 uses because its
    // level is 10.
    p.skill_level = {2, 0, 10};
    p.skill_uses = {1, 0, 0};
    g.door.ses.drop.has_fairy = true;
    g.door.game.spouse_name = "Quenna";
    // The key answers the more prompt at the end of the screen.
    g.keys(" ");

    show_stats(g.door);

    const std::string rows[] = {
        "  Bram's Stats...",
        "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-",
        "  Experience   : 1,234,567" + pad(9) + "Forest Searches    : 75",
        "  Level        : 4" + pad(17) + "HitPoints          :(40 of 50)",
        "  Forest Fights: 20" + pad(16) + "Player Fights Left : 3",
        "  Gold in Hand : 1,500" + pad(13) + "Gold In Bank       : 12,000",
        "  Weapon       : Long Sword" + pad(8) + "Attack Strength    : 25",
        "  Armour       : Enchanted DragonscaleDefensive Strength : 18",
        "  Charm        : 9" + pad(17) + "Gems               : 6",
        "",
        "  You are married to Quenna.",
        "",
        "  You have 1 Child.",
        "",
        "  You own a Horse.",
        "  You have a Fairy with you.",
        "",
        "  Death Knight Skills: 2" + pad(11) + "Uses Today: (1)",
        "  Thieving Skills: 10" + pad(14) + "Uses Today: (0)",
        "",
        "  You are currently interested in the Death Knight Skills.",
        "",
    };
    // Screen rows are numbered from 1, and rows[0] is row 1.
    for (int y = 1; y <= static_cast<int>(std::size(rows)); ++y)
        EXPECT_EQ(rows[y - 1], g.row(y)) << "row " << y;

    // Labels in light green, values in light cyan, a coded name in its own colour.
    EXPECT_EQ(0x0A, g.attr(3, 3));
    // Column 18 on row 3 is the first character of the experience value, and column 36 starts the
    // right-hand label.
    EXPECT_EQ(0x0B, g.attr(18, 3));
    EXPECT_EQ(0x0A, g.attr(36, 3));
    // The weapon value starts at column 18 of row 7, in the colour its own code sets rather than
    // the usual value colour.
    EXPECT_EQ(0x0C, g.attr(18, 7));
}

// Checks lines that appear or stay away depending on the number of children and the skill class,
// with all skills zeroed so no skill rows appear.
TEST(ShowStats, OptionalLines) {
    const struct {
        std::int16_t children;
        std::uint8_t skill_class;
        const char* shown;
        const char* not_shown;
    } cases[] = {
        {2, 1, "  You have 2 Children.", "Child."},
        {0, 2, "interested in the Mystical Skills.", "You have"},
        {0, 7, "  You are currently interested in the  Skills.", "Skills: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        GameFixture g;
        g.load_caller();
        g.door.ses.player.children = c.children;
        g.door.ses.player.skill_class = c.skill_class;
        g.door.ses.player.skill_level = {0, 0, 0};
        g.door.ses.player.skill_uses = {0, 0, 0};
        g.keys(" ");
        show_stats(g.door);
        const std::string screen = g.screen_text();
        EXPECT_NE(std::string::npos, screen.find(c.shown)) << screen;
        EXPECT_EQ(std::string::npos, screen.find(c.not_shown)) << screen;
        // The spouse name and the horse are never set here, so neither of their lines may appear
        // in any case.
        EXPECT_EQ(std::string::npos, screen.find("married")) << screen;
        EXPECT_EQ(std::string::npos, screen.find("Horse")) << screen;
    }
}

}  // namespace
}  // namespace module
