// glombery in a real terminal, driven through tmux: a start that fails
// shows its error on the terminal, waits, logs, and gives the terminal back
// as it found it.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "session/testing/program_runner.h"

namespace session {
namespace {

using testing::ScratchInstall;

std::string shell_output(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

bool have_tmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

// A private tmux server with one 80x25 window running a command.
struct Tmux {
    std::string socket = "glomtest" + std::to_string(getpid());
    std::string tmux(const std::string& args) const {
        return shell_output("tmux -L " + socket + " " + args + " 2>/dev/null");
    }
    void start(const std::string& dir, const std::string& command) const {
        tmux("new-session -d -s t -x 80 -y 25 -c " + dir + " '" + command + "'");
    }
    std::string screen() const { return tmux("capture-pane -p -t t"); }
    ~Tmux() { tmux("kill-server"); }
};

// Polls for a file the shell writes when the program has ended.
bool wait_for_file(const std::string& path, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (std::filesystem::exists(path) && !testing::slurp(path).empty()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(Terminal, MissingConfigurationIsShownLoggedAndTheTerminalGivenBack) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    ScratchInstall s;
    if (!s.ready()) GTEST_SKIP() << "glombery is not built";
    Tmux t;
    const std::string before = s.dir + "stty.before", after = s.dir + "stty.after";
    const auto start = std::chrono::steady_clock::now();
    t.start(s.dir, "stty -g > " + before + "; ./glombery 1; echo $? > status; stty -g > " + after +
                       "; exec sleep 60");
    ASSERT_TRUE(wait_for_file(after, std::chrono::seconds(20))) << t.screen();
    const auto elapsed = std::chrono::steady_clock::now() - start;

    const std::string screen = t.screen();
    EXPECT_NE(std::string::npos,
              screen.find("ERROR: Configuration file, " + s.dir + "GLOMBERY.CFG, is missing!"))
        << screen;
    EXPECT_NE(std::string::npos, screen.find("Cannot Find GLOMBERY.CFG")) << screen;
    EXPECT_GE(elapsed, std::chrono::milliseconds(1900));
    EXPECT_EQ("0\n", testing::slurp(s.dir + "status"));
    EXPECT_NE(std::string::npos,
              testing::slurp(s.dir + "GB_ERROR.LOG").find("Program Termination\r\nCannot Find GLOMBERY.CFG\r\n"));
    EXPECT_EQ(testing::slurp(before), testing::slurp(after));
}

// SIGTERM in a local session ends it as a lost carrier does: nothing
// written back, nothing logged, exit status 0, the terminal as it was.
TEST(Terminal, TerminatedLocalSessionGivesTheTerminalBack) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    ScratchInstall s;
    if (!s.ready()) GTEST_SKIP() << "glombery is not built";
    s.put_local_host();
    const auto before_files = s.host_files();
    Tmux t;
    const std::string before = s.dir + "stty.before", after = s.dir + "stty.after";
    // The inner shell becomes the program, so its pid is the program's.
    t.start(s.dir, "stty -g > " + before + "; sh -c \"echo \\$\\$ > pid; exec ./glombery 1\"; echo $? > status; stty -g > " +
                       after + "; exec sleep 60");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (t.screen().find("The Forest Glombery v2.00 - Node 1") == std::string::npos &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_NE(std::string::npos, t.screen().find("The Forest Glombery v2.00 - Node 1")) << t.screen();
    kill(std::stoi(testing::slurp(s.dir + "pid")), SIGTERM);
    ASSERT_TRUE(wait_for_file(after, std::chrono::seconds(20))) << t.screen();

    EXPECT_EQ("0\n", testing::slurp(s.dir + "status"));
    EXPECT_EQ(testing::slurp(before), testing::slurp(after));
    EXPECT_FALSE(std::filesystem::exists(s.dir + "GB_ERROR.LOG"));
    EXPECT_EQ(before_files, s.host_files());
    // The alternate screen is gone: the status row is no longer shown.
    EXPECT_EQ(std::string::npos, t.screen().find("The Forest Glombery v2.00 - Node 1")) << t.screen();
}

}  // namespace
}  // namespace session
