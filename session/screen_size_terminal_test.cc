// glombery's local screen on real terminals of other sizes, driven through
// tmux: 80x24 shows the text window whole and the status row in the
// terminal's title, until the terminal has 25 rows again; a terminal
// smaller than 80x24 shows a notice of the size needed and no garbled row
// until it is made larger, and Ctrl-C ends the call there as a hang-up; and
// what the door said last (the time limit's end, the sysop's eject) stays
// on the terminal it gives back.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/testing/polling.h"
#include "platform/testing/tmux_pane.h"
#include "session/testing/program_runner.h"

namespace session {
namespace {

using platform::testing::have_tmux;
using platform::testing::recorded_run;
using platform::testing::TmuxPane;
using platform::testing::wait_until;
using testing::ScratchInstall;

constexpr const char* STATUS_ROW = "The Forest Glombery v2.00 - Node 1";

bool has(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

// A local caller on node 1 with `minutes` left, and glombery started in a
// pane of cols x rows.
struct LocalGame {
    ScratchInstall s;
    TmuxPane pane{s.scratch.path()};

    // The terminal's own title, set before the door starts.
    static constexpr const char* OWN_TITLE = "own title";

    bool start(int cols, int rows, int minutes = 30) {
        if (!s.ready()) return false;
        s.put_local_host();
        testing::write_file(s.host + "INFO.1", "0\r\n3\r\nX\r\nFAIRY NO\r\n" + std::to_string(minutes) +
                                                   "\r\nX\r\nJohn\r\nSmith\r\n1\r\n0\r\n0\r\n");
        return pane.start(s.dir, recorded_run(std::string("printf '\\033]2;") + OWN_TITLE + "\\007'; ./glombery 1", "status"),
                          {}, cols, rows);
    }
    bool shows(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(20)) {
        return wait_until([&] { return has(pane.screen(), text); }, limit);
    }
    bool ended() {
        return wait_until([&] { return std::filesystem::exists(s.dir + "stty.after"); },
                          std::chrono::seconds(30));
    }
    bool terminal_as_it_was() {
        return testing::read_file(s.dir + "stty.before") == testing::read_file(s.dir + "stty.after");
    }
};

TEST(TerminalSize, ASmallTerminalShowsTheSizeNeededUntilItIsLarger) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    const struct { int cols, rows; const char* notice; } sizes[] = {
        {80, 23, "Terminal too small: 80x23."},
        {60, 20, "Terminal too small: 60x20."},
    };
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.notice);
        LocalGame g;
        if (!g.start(size.cols, size.rows)) GTEST_SKIP() << "glombery is not built";
        ASSERT_TRUE(g.shows(size.notice)) << g.pane.screen();
        // Keys typed meanwhile wait; nothing of the screen is drawn.
        g.pane.type("x");
        const std::string small = g.pane.screen();
        EXPECT_TRUE(has(small, "The screen needs 80x24.")) << small;
        EXPECT_TRUE(has(small, "Ctrl-C hangs up (the trip is not saved).")) << small;
        EXPECT_FALSE(has(small, STATUS_ROW)) << small;
        EXPECT_FALSE(has(small, "Glombery")) << small;

        g.pane.resize(80, 25);
        ASSERT_TRUE(g.shows(STATUS_ROW)) << g.pane.screen();
        const std::string whole = g.pane.screen();
        EXPECT_FALSE(has(whole, "Terminal too small")) << whole;
        // The status row is the last row, alone.
        EXPECT_TRUE(has(whole.substr(whole.rfind('\n', whole.size() - 2) + 1), STATUS_ROW)) << whole;

        g.pane.keys("F10");
        ASSERT_TRUE(g.ended()) << g.pane.screen();
        EXPECT_TRUE(g.terminal_as_it_was());
    }
}

TEST(TerminalSize, TwentyFourRowsPutTheStatusRowInTheTitleUntilThereAre25) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    LocalGame g;
    if (!g.start(80, 24)) GTEST_SKIP() << "glombery is not built";
    const std::string own_title = std::string(LocalGame::OWN_TITLE) + "\n";
    ASSERT_TRUE(wait_until([&] { return has(g.pane.format("#{pane_title}"), STATUS_ROW); },
                           std::chrono::seconds(20)))
        << g.pane.format("#{pane_title}") << g.pane.screen();
    const std::string title = g.pane.format("#{pane_title}");
    EXPECT_EQ(0u, title.find("JOHN SMITH  ")) << title;
    ASSERT_TRUE(g.shows("<MoRE>")) << g.pane.screen();
    const std::string short_screen = g.pane.screen();
    EXPECT_FALSE(has(short_screen, "Terminal too small")) << short_screen;
    EXPECT_FALSE(has(short_screen, STATUS_ROW)) << short_screen;

    g.pane.resize(80, 25);
    ASSERT_TRUE(g.shows(STATUS_ROW)) << g.pane.screen();
    EXPECT_TRUE(wait_until([&] { return g.pane.format("#{pane_title}") == own_title; },
                           std::chrono::seconds(5)))
        << g.pane.format("#{pane_title}");
    // The same rows, the status row below them.
    const std::string whole = g.pane.screen();
    EXPECT_EQ(short_screen.substr(0, short_screen.rfind("<MoRE>")), whole.substr(0, whole.rfind("<MoRE>")));

    g.pane.resize(80, 24);
    EXPECT_TRUE(wait_until([&] { return has(g.pane.format("#{pane_title}"), STATUS_ROW); },
                           std::chrono::seconds(5)));
    g.pane.keys("F10");
    ASSERT_TRUE(g.ended()) << g.pane.screen();
    EXPECT_EQ(own_title, g.pane.format("#{pane_title}"));
    EXPECT_TRUE(g.terminal_as_it_was());
}

TEST(TerminalSize, CtrlCAtTheNoticeHangsUp) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    LocalGame g;
    if (!g.start(70, 20)) GTEST_SKIP() << "glombery is not built";
    ASSERT_TRUE(g.shows("Ctrl-C hangs up")) << g.pane.screen();
    const std::string drop = testing::read_file(g.s.host + "INFO.1");
    g.pane.keys("C-c");
    ASSERT_TRUE(g.ended()) << g.pane.screen();
    EXPECT_TRUE(has(g.pane.screen(), "Carrier Dropped, returning to BBS.")) << g.pane.screen();
    EXPECT_EQ("0\n", testing::read_file(g.s.dir + "status"));
    EXPECT_EQ(drop, testing::read_file(g.s.host + "INFO.1")) << "nothing written back";
    EXPECT_TRUE(g.terminal_as_it_was());
}

TEST(TerminalSize, TheLastWordsStayOnTheTerminalGivenBack) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    const struct {
        const char* name;
        int minutes;
        const char* key;
        const char* last_words;
    } ends[] = {
        // F8 takes five minutes: three left run out at the next tick.
        {"time limit", 3, "F8", "Returning to the Mundane World..."},
        {"eject", 30, "F10", "The SYSOP has terminated the game and is returning you to the BBS!"},
    };
    for (const auto& e : ends) {
        SCOPED_TRACE(e.name);
        LocalGame g;
        if (!g.start(80, 25, e.minutes)) GTEST_SKIP() << "glombery is not built";
        ASSERT_TRUE(g.shows(STATUS_ROW)) << g.pane.screen();
        g.pane.keys(e.key);
        ASSERT_TRUE(g.ended()) << g.pane.screen();
        const std::string after = g.pane.screen();
        // The rows as the 80-column screen had them: a line that ran on
        // into the next row is read across it.
        std::string joined;
        for (char c : after)
            if (c != '\n') joined.push_back(c);
        EXPECT_TRUE(has(joined, e.last_words)) << after;
        EXPECT_TRUE(has(joined, "Returning to the Mundane World...")) << after;
        EXPECT_FALSE(has(after, STATUS_ROW)) << after;      // the alternate screen is gone
        EXPECT_EQ("0\n", testing::read_file(g.s.dir + "status"));
        EXPECT_TRUE(g.terminal_as_it_was());
    }
}

}  // namespace
}  // namespace session
