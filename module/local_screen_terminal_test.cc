// A local session's own terminal, driven through tmux. What it leaves when
// it ends: the text rows of the last screen, and not the status row (its
// count-down stopped wherever it stood), on a terminal without an alternate
// screen too (the Linux console; tmux told to ignore it stands in), where
// whatever was drawn stays. And a terminal too small for the screen holds
// only its own keys, not those of a sysop console attached from elsewhere.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/testing/polling.h"
#include "platform/testing/shell.h"
#include "platform/testing/tmux_pane.h"
#include "session/testing/program_runner.h"

namespace module {
namespace {

using platform::testing::have_tmux;
using platform::testing::recorded_run;
using platform::testing::TmuxPane;
using platform::testing::wait_until;

constexpr const char* LOCAL_STATUS_ROW = "The Forest Glombery v2.00 - Node 1";
constexpr const char* EJECTED = "The SYSOP has terminated the game and is returning you to the BBS!";

// A local caller on node 1 in a scratch installation.
bool put_local_call(const session::testing::ScratchInstall& s) {
    if (!s.ready()) return false;
    s.put_local_host();
    session::testing::write_file(
        s.host + "INFO.1", "0\r\n3\r\nX\r\nFAIRY NO\r\n30\r\nX\r\nJohn\r\nSmith\r\n1\r\n0\r\n0\r\n");
    return true;
}

bool pane_shows(TmuxPane& pane, const std::string& text, std::chrono::seconds limit) {
    return wait_until([&] { return pane.screen().find(text) != std::string::npos; }, limit);
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(LocalScreen, OnlyTheTextRowsStayOnATerminalWithoutAnAlternateScreen) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    const struct {
        const char* name;
        const char* before;   // run in the pane before the door
    } terminals[] = {
        {"with an alternate screen", ""},
        {"without an alternate screen", "tmux set-window-option alternate-screen off; TERM=linux "},
    };
    for (const auto& t : terminals) {
        SCOPED_TRACE(t.name);
        session::testing::ScratchInstall s;
        if (!put_local_call(s)) GTEST_SKIP() << "glombery is not built";
        TmuxPane pane(s.scratch.path());
        ASSERT_TRUE(pane.start(s.dir, std::string(t.before) +
                                          recorded_run("./glombery 1", "status")));
        ASSERT_TRUE(pane_shows(pane, LOCAL_STATUS_ROW, std::chrono::seconds(20))) << pane.screen();
        pane.keys("F10");
        ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(s.dir + "stty.after"); },
                               std::chrono::seconds(30)))
            << pane.screen();
        const std::string after = pane.screen();
        // The rows as the 80-column screen had them: a line that ran on
        // into the next row is read across it.
        std::string joined;
        for (char c : after)
            if (c != '\n') joined.push_back(c);
        EXPECT_EQ(1u, occurrences(joined, EJECTED)) << after;
        EXPECT_EQ(1u, occurrences(joined, "Returning to the Mundane World...")) << after;
        EXPECT_EQ(0u, occurrences(after, LOCAL_STATUS_ROW)) << after;
        EXPECT_EQ("0\n", session::testing::read_file(s.dir + "status"));
        EXPECT_EQ(session::testing::read_file(s.dir + "stty.before"),
                  session::testing::read_file(s.dir + "stty.after"));
    }
}

// The door's terminal is too small and its keys wait; a sysop console
// attached from a terminal that fits sees the door and is served: its F10
// ends the call at once.
TEST(LocalScreen, ASysopConsoleIsServedWhileTheDoorsTerminalIsTooSmall) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    session::testing::ScratchInstall s;
    const std::string console = platform::testing::built_program("glombery-sysop");
    if (!put_local_call(s) || !std::filesystem::exists(console))
        GTEST_SKIP() << "glombery or glombery-sysop is not built";
    std::filesystem::copy_file(console, s.dir + "glombery-sysop");
    TmuxPane door(s.scratch.path());
    ASSERT_TRUE(door.start(s.dir, recorded_run("./glombery 1", "status"), {}, 60, 20));
    ASSERT_TRUE(pane_shows(door, "Terminal too small: 60x20.", std::chrono::seconds(20))) << door.screen();

    std::filesystem::create_directory(s.dir + "console");
    TmuxPane sysop(s.dir + "console");
    ASSERT_TRUE(sysop.start(s.dir, "./glombery-sysop 1"));
    ASSERT_TRUE(pane_shows(sysop, LOCAL_STATUS_ROW, std::chrono::seconds(20))) << sysop.screen();
    sysop.keys("F10");
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(s.dir + "stty.after"); },
                           std::chrono::seconds(20)))
        << sysop.screen();
    EXPECT_TRUE(pane_shows(sysop, "node 1's door has ended.", std::chrono::seconds(10))) << sysop.screen();
    EXPECT_EQ("0\n", session::testing::read_file(s.dir + "status"));
}

}  // namespace
}  // namespace module
