/*
 * Checks that read_player loads the caller's record and finds the spouse, against the fixture's
 * four-character PLAYER.DAT and marriage files that each case writes for itself. Every case builds
 * a fresh fixture, so no file or lock carries over from one case to the next. Besides the spouse
 * name, each case checks that the record in memory equals the stored one and that no lock file is
 * left behind. Faulty files are checked to end the program as run-time errors with a given code.
 */
#include "module/player_file.h"

#include <gtest/gtest.h>

#include "module/testing/game_fixture.h"

namespace module {
namespace {

using testing::GameFixture;

TEST(FindSpouse, PlayerOrBuiltInSpouseOrNone) {
    // Each case gives the caller's record number and the contents of the two marriage files; a
    // null pointer leaves that file absent.
    const struct {
        const char* what;
        std::uint16_t caller;
        const char* marrage;    // MARRAGE.DAT's contents, or nullptr for none
        const char* marbard;
        const char* spouse;
    } cases[] = {
        {"married to a player", 1, nullptr, "3\r\n", "Tobin"},
        {"male, built-in spouse", 0, "0\r\nanything\r\n", nullptr, "Quenna"},
        {"female, built-in spouse", 3, "3\r\n", "3\r\n", "Dorrivask"},
        {"male, marriage file missing", 0, nullptr, "0\r\n", ""},
        {"male, married to someone else", 0, "2\r\n", nullptr, ""},
        {"female, no one", 3, "3\r\n", "-1\r\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameFixture g;
        // The fixture writes MARBARD.DAT by default, so it is erased here and each case decides
        // for itself whether that file exists.
        g.pc.files.files.erase("/velm/MARBARD.DAT");
        if (c.marrage) g.pc.files.put("/velm/MARRAGE.DAT", c.marrage);
        if (c.marbard) g.pc.files.put("/velm/MARBARD.DAT", c.marbard);
        g.door.ses.drop.player_record_number = c.caller;
        g.door.game.spouse_name.clear();

        read_player(g.door);

        EXPECT_EQ(c.spouse, g.door.game.spouse_name);
        // The record in memory is the caller's own, and every lock is gone.
        EXPECT_EQ(encode_player(g.stored_player(c.caller)), encode_player(g.door.ses.player));
        // The player lock is released by find_spouse and the marriage files' locks must be gone
        // too, whether or not a spouse was found.
        for (const char* lock : {"/velm/PLAYER.DAX", "/velm/MARRAGE.DAX", "/velm/MARBARD.DAX"})
            EXPECT_FALSE(g.pc.files.exists(lock)) << lock;
    }
}

TEST(ReadPlayer, KeepsChildrenAtStart) {
    GameFixture g;
    PlayerRecord bram = testing::make_player("Bram");
    bram.children = 2;
    g.put_players({bram});
    read_player(g.door);
    EXPECT_EQ(2, g.door.game.start_children);
    EXPECT_EQ("BRAM", g.door.ses.player.ident_name);
}

TEST(ReadPlayer, FileFaultsAreRunTimeErrors) {
    // Record 9 lies past the four records the fixture writes, and a MARRAGE.DAT whose first line
    // is a name where a number is read cannot be parsed.
    const struct { const char* what; std::uint16_t caller; const char* marrage; int error; } cases[] = {
        {"record past the end", 9, nullptr, 100},
        {"marriage file without a number", 0, "Quenna\r\n", 106},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameFixture g;
        if (c.marrage) g.pc.files.put("/velm/MARRAGE.DAT", c.marrage);
        g.door.ses.drop.player_record_number = c.caller;
        // run catches the program end, so the run-time error comes back as a value and the test
        // goes on.
        auto end = g.run([](Door& d) { read_player(d); });
        ASSERT_TRUE(end.has_value());
        EXPECT_TRUE(end->runtime_error);
        EXPECT_EQ(c.error, end->code);
    }
}

}  // namespace
}  // namespace module
