// glombery in a real terminal, driven through tmux: a start that fails
// shows its error on the terminal, waits, logs, and gives the terminal back
// as it found it.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>

#include "platform/testing/polling.h"
#include "platform/testing/tmux_pane.h"
#include "session/testing/program_runner.h"

namespace session {
namespace {

using testing::ScratchInstall;

using platform::testing::have_tmux;
using platform::testing::recorded_run;
using platform::testing::TmuxPane;

// Polls for a file the shell writes when the program has ended.
bool wait_for_file(const std::string& path, std::chrono::seconds limit) {
    return platform::testing::wait_until([&] { return std::filesystem::exists(path); }, limit);
}

TEST(Terminal, MissingConfigurationIsShownLoggedAndTheTerminalGivenBack) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    ScratchInstall s;
    if (!s.ready()) GTEST_SKIP() << "glombery is not built";
    TmuxPane t(s.scratch.path());
    const std::string before = s.dir + "stty.before", after = s.dir + "stty.after";
    const auto start = std::chrono::steady_clock::now();
    t.start(s.dir, recorded_run("./glombery 1", "status"));
    ASSERT_TRUE(wait_for_file(after, std::chrono::seconds(20))) << t.screen();
    const auto elapsed = std::chrono::steady_clock::now() - start;

    const std::string screen = t.screen();
    EXPECT_NE(std::string::npos,
              screen.find("ERROR: Configuration file, " + s.dir + "GLOMBERY.CFG, is missing!"))
        << screen;
    EXPECT_NE(std::string::npos, screen.find("Cannot Find GLOMBERY.CFG")) << screen;
    EXPECT_GE(elapsed, std::chrono::milliseconds(1900));
    EXPECT_EQ("0\n", testing::read_file(s.dir + "status"));
    EXPECT_NE(std::string::npos,
              testing::read_file(s.dir + "GB_ERROR.LOG").find("Program Termination\r\nCannot Find GLOMBERY.CFG\r\n"));
    EXPECT_EQ(testing::read_file(before), testing::read_file(after));
}

// SIGTERM in a local session ends it as a lost carrier does: nothing
// written back, nothing logged, exit status 0, the terminal as it was.
TEST(Terminal, TerminatedLocalSessionGivesTheTerminalBack) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    ScratchInstall s;
    if (!s.ready()) GTEST_SKIP() << "glombery is not built";
    s.put_local_host();
    const auto before_files = s.host_files();
    TmuxPane t(s.scratch.path());
    const std::string before = s.dir + "stty.before", after = s.dir + "stty.after";
    // The inner shell becomes the program, so its pid is the program's.
    t.start(s.dir, recorded_run("sh -c 'echo $$ > pid; exec ./glombery 1'", "status"));
    platform::testing::wait_until(
        [&] { return t.screen().find("The Forest Glombery v2.00 - Node 1") != std::string::npos; },
        std::chrono::seconds(20));
    ASSERT_NE(std::string::npos, t.screen().find("The Forest Glombery v2.00 - Node 1")) << t.screen();
    kill(std::stoi(testing::read_file(s.dir + "pid")), SIGTERM);
    ASSERT_TRUE(wait_for_file(after, std::chrono::seconds(20))) << t.screen();

    EXPECT_EQ("0\n", testing::read_file(s.dir + "status"));
    EXPECT_EQ(testing::read_file(before), testing::read_file(after));
    EXPECT_FALSE(std::filesystem::exists(s.dir + "GB_ERROR.LOG"));
    EXPECT_EQ(before_files, s.host_files());
    // The alternate screen is gone: the status row is no longer shown.
    EXPECT_EQ(std::string::npos, t.screen().find("The Forest Glombery v2.00 - Node 1")) << t.screen();
}

}  // namespace
}  // namespace session
