// Twenty forest searches on a real terminal: tmux runs velmhost's demo
// installation in a pane of 80x25, a driver answers whatever the door asks
// (Y at every question, a key at every pause), and afterwards the day file
// and the character are checked. Skipped when tmux or the built programs
// are missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "module/daily_record.h"
#include "module/player_record.h"

namespace module {
namespace {

namespace fs = std::filesystem;

constexpr int SEARCHES = 20;

std::string build_dir() {
    const char* dir = std::getenv("GLOMBERY_BUILD_DIR");
    return std::string(dir ? dir : GLOMBERY_BUILD_DIR) + "/";
}

std::string shell_quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string run_output(const std::string& cmd) {
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    return out;
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool can_run() {
    return std::system("tmux -V >/dev/null 2>&1") == 0 && fs::exists(build_dir() + "velmhost") &&
           fs::exists(build_dir() + "glombery");
}

// A demo installation in a fresh directory and a private tmux server whose
// one pane plays it.
class DemoGame {
public:
    DemoGame() {
        char tmpl[] = "/tmp/glombery-forest-XXXXXX";
        root = ::mkdtemp(tmpl);
        socket = "glombery-forest-" + std::to_string(::getpid());
    }
    ~DemoGame() {
        std::system(("tmux -L " + socket + " kill-server >/dev/null 2>&1").c_str());
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    DemoGame(const DemoGame&) = delete;
    DemoGame& operator=(const DemoGame&) = delete;

    fs::path host() const { return root / "demo" / "velm"; }
    fs::path module_dir() const { return root / "demo" / "glombery"; }
    // velmhost's exit status, once the game and its report are over.
    fs::path status() const { return root / "play.status"; }
    bool ended() const { return fs::exists(status()); }

    bool init() {
        const std::string velmhost = build_dir() + "velmhost";
        return std::system((shell_quoted(velmhost) + " init " + shell_quoted((root / "demo").string()) +
                            " >/dev/null")
                               .c_str()) == 0;
    }
    bool start() {
        const std::string script = shell_quoted(build_dir() + "velmhost") + " play " +
                                   shell_quoted((root / "demo").string()) + " 1; echo $? >" +
                                   shell_quoted(status().string()) +
                                   "; exec sleep 600";
        const std::string cmd = "tmux -L " + socket + " -f /dev/null new-session -d -x 80 -y 25 " +
                                shell_quoted("sh -c " + shell_quoted(script));
        return std::system(cmd.c_str()) == 0;
    }
    void key(const std::string& literal) {
        std::system(("tmux -L " + socket + " send-keys -l " + shell_quoted(literal)).c_str());
    }
    std::string pane() { return run_output("tmux -L " + socket + " capture-pane -p"); }
    // The line the cursor stands on.
    std::string cursor_line() {
        const std::string text = pane();
        const int y = std::atoi(
            run_output("tmux -L " + socket + " display-message -p '#{cursor_y}'").c_str());
        std::istringstream lines(text);
        std::string line;
        for (int i = 0; i <= y && std::getline(lines, line); ++i) {
        }
        return line;
    }

private:
    fs::path root;
    std::string socket;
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
    if (!can_run()) GTEST_SKIP() << "tmux or the programs in " << build_dir() << " missing";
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
