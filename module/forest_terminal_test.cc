// Twenty forest searches on a real terminal: tmux runs velmhost's demo
// installation in a pane of 80x25, a driver answers whatever the door asks
// (Y at every question, a key at every pause), and afterwards the day file
// and the character are checked. Skipped when tmux or the built programs
// are missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "module/records.h"
#include "platform/testing/shell.h"
#include "platform/testing/temp_dir.h"
#include "platform/testing/tmux_pane.h"

namespace module {
namespace {

namespace fs = std::filesystem;

constexpr int SEARCHES = 20;

using platform::testing::built_program;
using platform::testing::read_file;
using platform::testing::shell_quoted;

bool can_run() {
    return platform::testing::have_tmux() && fs::exists(built_program("velmhost")) &&
           fs::exists(built_program("glombery"));
}

// A demo installation in a fresh directory and a private tmux server whose
// one pane plays it.
class DemoGame {
public:
    DemoGame() : tmux(scratch.path()) {}

    fs::path host() const { return root / "demo" / "velm"; }
    fs::path module_dir() const { return root / "demo" / "glombery"; }
    // velmhost's exit status, once the game and its report are over.
    fs::path status() const { return root / "play.status"; }
    bool ended() const { return fs::exists(status()); }

    bool init() {
        return std::system((shell_quoted(built_program("velmhost")) + " init " +
                            shell_quoted((root / "demo").string()) + " >/dev/null")
                               .c_str()) == 0;
    }
    bool start() {
        const std::string script = shell_quoted(built_program("velmhost")) + " play " +
                                   shell_quoted((root / "demo").string()) + " 1; echo $? >" +
                                   shell_quoted(status().string() + ".tmp") + "; mv " +
                                   shell_quoted(status().string() + ".tmp") + " " +
                                   shell_quoted(status().string());
        return tmux.start(root, script);
    }
    void key(const std::string& literal) { tmux.type(literal); }
    std::string pane() { return tmux.screen(); }
    // The line the cursor stands on.
    std::string cursor_line() {
        const std::string text = pane();
        const int y = std::atoi(tmux.format("#{cursor_y}").c_str());
        std::istringstream lines(text);
        std::string line;
        for (int i = 0; i <= y && std::getline(lines, line); ++i) {
        }
        return line;
    }

private:
    platform::testing::TempDir scratch{"glombery-forest"};
    fs::path root = scratch.path();
    platform::testing::TmuxPane tmux;
};

bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// Plays the game: at the forest menu SEARCHES times S, then R; Y at every
// question; a key at every pause. A key goes only when the screen has
// changed since the last one and has stood still a moment, so nothing is
// typed ahead into a scene that is still being drawn. Returns the number of
// searches made.
int play_searches(DemoGame& g) {
    int searches = 0;
    std::string at_last_key, previous;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    while (!g.ended() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        const std::string now = g.pane();
        const bool settled = now == previous && now != at_last_key;
        previous = now;
        if (!settled) continue;
        const std::string line = g.cursor_line();
        std::string key;
        if (contains(line, "Your choice,") && contains(line, "[S]"))
            key = searches < SEARCHES ? (++searches, "s") : "r";
        else if (contains(line, "Your choice,") && contains(line, "[C]"))
            key = "c";
        else if (contains(line, "[Y/n]"))
            key = "y";
        else if (contains(line, "<MoRE>"))
            key = " ";
        if (key.empty()) continue;
        at_last_key = now;
        g.key(key);
    }
    return searches;
}

// Every field the forest may change stays inside the bounds the game keeps.
void expect_within_bounds(const PlayerRecord& before, const PlayerRecord& after) {
    const struct { const char* name; std::int64_t was, is, floor, ceiling; } fields[] = {
        {"attack", before.attack, after.attack, 0, 32000},
        {"defence", before.defence, after.defence, 0, 32000},
        {"hit_points", before.hit_points, after.hit_points, 1, after.max_hit_points},
        {"max_hit_points", before.max_hit_points, after.max_hit_points, before.max_hit_points, 32767},
        {"charm", before.charm, after.charm, 0, 32000},
        {"gems", before.gems, after.gems, 0, 32000},
        {"gold", before.gold, after.gold, 0, 2000000000},
        {"experience", before.experience, after.experience, before.experience, 2000000000},
        {"forest_fights", before.forest_fights, after.forest_fights, 0, 32000},
        {"lays", before.lays, after.lays, 0, 32000},
        {"children", before.children, after.children, before.children, 30},
        {"horse", before.horse, after.horse, 0, 1},
        {"skill uses", before.skill_uses[before.skill_class - 1],
         after.skill_uses[after.skill_class - 1], 0, 100},
    };
    for (const auto& f : fields) {
        if (f.was == f.is) continue;
        SCOPED_TRACE(f.name);
        EXPECT_GE(f.is, f.floor);
        EXPECT_LE(f.is, f.ceiling);
    }
    EXPECT_EQ(before.name, after.name);
    EXPECT_EQ(before.level, after.level);
    EXPECT_EQ(before.bank, after.bank);
}

TEST(ForestTerminal, TwentySearchesLeaveFiftyFiveAndKeepTheBounds) {
    if (!can_run()) GTEST_SKIP() << "tmux or the programs in " << built_program("") << " missing";
    DemoGame g;
    ASSERT_TRUE(g.init());
    const std::string players_before = read_file(g.host() / "PLAYER.DAT");
    ASSERT_GE(players_before.size(), PLAYER_RECORD_SIZE);
    ASSERT_TRUE(g.start());

    EXPECT_EQ(SEARCHES, play_searches(g));
    ASSERT_TRUE(g.ended()) << g.pane();
    EXPECT_EQ("0\n", read_file(g.status()));

    // BERY2.DAT holds the caller's day: 75 searches, 20 of them made.
    const std::string days = read_file(g.module_dir() / "BERY2.DAT");
    ASSERT_EQ(DAILY_RECORD_SIZE, days.size());
    const PlayerRecord before = decode_player(players_before.substr(0, PLAYER_RECORD_SIZE));
    const DailyRecord day = decode_daily(days);
    EXPECT_EQ(before.ident_name, day.daily_name);
    EXPECT_EQ(55, day.searches_left);

    const std::string players_after = read_file(g.host() / "PLAYER.DAT");
    ASSERT_EQ(players_before.size(), players_after.size());
    expect_within_bounds(before, decode_player(players_after.substr(0, PLAYER_RECORD_SIZE)));
    // The other characters are untouched.
    EXPECT_EQ(players_before.substr(PLAYER_RECORD_SIZE), players_after.substr(PLAYER_RECORD_SIZE));
}

}  // namespace
}  // namespace module
