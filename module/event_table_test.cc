#include <array>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "module/game_ops.h"
#include "module/testing/game_fixture.h"

namespace module {
namespace {

// A phrase each event leaves on the last screen of its scene, when every
// question is answered N.
constexpr std::array<std::string_view, 9> EVENT_MARKS = {
    "from blood loss!",           // ravine
    "Your expertise with your",   // rabid dogs
    "still thirsty",              // creek
    "more protected by your",     // forest monster
    "body is bruised",            // rock
    "leave the shiny object",     // sinkhole
    "forest clearing",            // genie
    "abandoning a poor orphan",   // lost child
    "Scare-dy-cat!",              // Lost Warrior
};

// The screen as rows of 80 characters, each ended by a line feed.
std::string screen_text(const platform::TextScreen& screen) {
    constexpr int COLS = platform::TextScreen::COLS;
    std::string out((COLS + 1) * platform::TextScreen::ROWS, '\n');
    for (std::size_t i = 0; i < screen.cells.size(); ++i)
        out[i + i / COLS] = static_cast<char>(screen.cells[i].ch);
    return out;
}

// Runs forest_search `searches` times on a seeded generator and counts the
// events by what each leaves on the screen.
std::array<int, 9> count_events(int searches, std::uint32_t seed) {
    testing::GameFixture g;
    g.load_caller();
    g.pc.random.seed(seed);
    const PlayerRecord caller = g.door.ses.player;
    std::array<int, 9> counts{};
    for (int i = 0; i < searches; ++i) {
        platform::screen_clear(g.pc.os.screen);
        g.pc.keyboard.keys.clear();
        g.keys("NNNN");
        g.door.ses.daily.searches_left = 75;
        g.door.ses.player = caller;
        forest_search(g.door);
        const std::string screen = screen_text(g.pc.os.screen);
        int found = -1;
        for (std::size_t e = 0; e < EVENT_MARKS.size(); ++e)
            if (screen.find(EVENT_MARKS[e]) != std::string::npos) {
                EXPECT_EQ(-1, found) << screen;
                found = static_cast<int>(e);
            }
        EXPECT_NE(-1, found) << screen;
        if (found < 0) break;
        ++counts[found];
    }
    return counts;
}

TEST(EventTable, TenWideEventsComeTwiceAsOftenAsFiveWideOnes) {
    constexpr int SEARCHES = 80000;
    const std::array<int, 9> counts = count_events(SEARCHES, 20261212);
    // Seven events hold 10 of the 80 rolls, the lost child and the Lost
    // Warrior 5 each.
    const std::array<int, 9> width = {10, 10, 10, 10, 10, 10, 10, 5, 5};
    for (std::size_t e = 0; e < counts.size(); ++e) {
        SCOPED_TRACE(EVENT_MARKS[e]);
        const double expected = SEARCHES * width[e] / 80.0;
        EXPECT_NEAR(expected, counts[e], expected * 0.05);
    }
    for (std::size_t ten = 0; ten < 7; ++ten)
        for (std::size_t five : {7u, 8u}) {
            SCOPED_TRACE(::testing::Message() << EVENT_MARKS[ten] << " / " << EVENT_MARKS[five]);
            EXPECT_NEAR(2.0, static_cast<double>(counts[ten]) / counts[five], 2.0 * 0.05);
        }
}

}  // namespace
}  // namespace module
