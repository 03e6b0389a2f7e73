#include <gtest/gtest.h>

#include "module/game_ops.h"
#include "module/title.h"
#include "module/testing/game_fixture.h"
#include "platform/keyboard.h"
#include "session/write_back.h"

namespace module {
namespace {

using testing::GameFixture;

struct Stored {
    std::string players, daily, drop;
};

Stored stored(GameFixture& g) {
    return {g.pc.files.contents("/velm/PLAYER.DAT"), g.pc.files.contents("/door/BERY2.DAT"),
            g.pc.files.contents("/velm/INFO.1")};
}

// A trip into the forest: the signpost's C, one search that meets the rock
// (which costs defence), its pause, then the menu's R and its pause.
void one_search_trip(GameFixture& g) {
    g.door.con.door.graphics_mode = 2;
    g.pc.random.expect(2, 1);
    g.pc.random.expect(80, 15);
    g.keys("CS R ");
}

TEST(QuitToHost, LeavingThroughTheGameWritesEverythingBack) {
    GameFixture g;
    // The host's bytes around the fields the module knows hold a pattern.
    PlayerRecord bram = testing::make_player("Bram");
    for (std::size_t i = 0; i < PLAYER_RECORD_SIZE; ++i)
        bram.raw[i] = static_cast<std::uint8_t>(i * 37 + 11);
    g.put_players({bram, testing::make_player("Wren", 5, 2), testing::make_player("Tobin", 0, 1)});
    one_search_trip(g);
    g.pc.random.expect(100, 95);      // on the way out, a fairy flies in
    g.keys(" ");
    const Stored before = stored(g);

    auto end = g.run([](Door& d) { begin_trip(d); });

    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(0, end->code);
    EXPECT_FALSE(end->runtime_error);
    const Stored after = stored(g);
    // Only the caller's record changed, and in it only the defence the rock
    // took: every other byte is written back as it was read.
    PlayerRecord now = g.stored_player(0);
    PlayerRecord want = decode_player(before.players.substr(0, PLAYER_RECORD_SIZE));
    EXPECT_LT(now.defence, want.defence);
    want.defence = now.defence;
    EXPECT_EQ(encode_player(want), encode_player(now));
    EXPECT_EQ(before.players.substr(PLAYER_RECORD_SIZE), after.players.substr(PLAYER_RECORD_SIZE));
    EXPECT_EQ(encode_daily({"BRAM", 74}), after.daily);
    EXPECT_EQ("0\r\n2\r\n3\r\nFAIRY YES\r\n60\r\n0\r\nBRAM\r\nBRAMBLE\r\n0\r\n0\r\n0\r\n", after.drop);
    for (const char* lock : {"/velm/PLAYER.DAX", "/door/BERY2.DAX", "/door/GB2TIME.DAX"})
        EXPECT_FALSE(g.pc.files.exists(lock)) << lock;
}

TEST(QuitToHost, OtherEndsWriteNothingBack) {
    const struct { const char* what; bool eject; } cases[] = {
        {"sysop's eject", true},
        {"time limit", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameFixture g;
        g.door.con.door.graphics_mode = 2;
        g.pc.random.expect(2, 1);
        g.pc.random.expect(80, 15);
        g.keys("CS ");
        if (c.eject) {
            g.pc.keyboard.press_extended(platform::SCAN_F10);
        } else {
            // The caller idles at the menu until the minutes run out.
            g.door.con.door.status_line_on = true;
            g.door.con.door.minutes_at_start = 3;
        }
        auto end = g.run([](Door& d) { begin_trip(d); });
        const Stored after = stored(g);

        ASSERT_TRUE(end.has_value());
        EXPECT_EQ(0, end->code);
        EXPECT_EQ(encode_player(testing::make_player("Bram")),
                  after.players.substr(0, PLAYER_RECORD_SIZE));
        EXPECT_EQ(encode_daily({"BRAM", 75}), after.daily);   // as stored at the start
        EXPECT_EQ("0\r\n3\r\n3\r\nFAIRY NO\r\n60\r\n0\r\nBRAM\r\nBRAMBLE\r\n0\r\n0\r\n0\r\n",
                  after.drop);
    }
}

TEST(QuitToHost, ErrorBeforeTheDailyRecordIsFoundWritesNothingBack) {
    // A run-time error while the spouse is looked up: the exit hook's error
    // path runs the write-back, which must not store the still empty daily
    // record over the day's first caller.
    GameFixture g;
    g.pc.files.put("/door/GB2TIME.DAT", encode_time({2026, 12, 12}));
    g.pc.files.put("/door/BERY2.DAT", encode_daily({"WREN", 30}));
    g.pc.files.put("/velm/MARRAGE.DAT", "Quenna\r\n");
    const Stored before = stored(g);

    auto end = g.run([](Door& d) { begin_trip(d); });
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(end->runtime_error);
    session::session_write_back(g.door.con, g.door.ses);

    const Stored after = stored(g);
    EXPECT_EQ(before.players, after.players);
    EXPECT_EQ(before.daily, after.daily);
    EXPECT_EQ(before.drop, after.drop);
}

}  // namespace
}  // namespace module
