// A local session that cannot open the endpoint glombery-sysop attaches
// to, driven through tmux: the sysop learns why on the terminal once the
// door has given it back, below what the door kept on it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/linux_sysop.h"
#include "platform/testing/polling.h"
#include "platform/testing/tmux_pane.h"
#include "session/testing/program_runner.h"

namespace module {
namespace {

using platform::testing::have_tmux;
using platform::testing::recorded_run;
using platform::testing::TmuxPane;
using platform::testing::wait_until;

TEST(NoSysopConsole, TheLocalSysopLearnsWhyOnceTheTerminalIsBack) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    session::testing::ScratchInstall s;
    if (!s.ready()) GTEST_SKIP() << "glombery is not built";
    s.put_local_host();
    session::testing::write_file(
        s.host + "INFO.1", "0\r\n3\r\nX\r\nFAIRY NO\r\n30\r\nX\r\nJohn\r\nSmith\r\n1\r\n0\r\n0\r\n");
    // Node 1's endpoint is held (as by another door still running there).
    std::string problem;
    const std::string dir = platform::sysop_socket_dir(::geteuid());
    ASSERT_TRUE(platform::sysop_private_dir(dir, problem)) << problem;
    const std::string module_dir = std::filesystem::canonical(s.dir).string() + "/";
    platform::LinuxSysopEndpoint holder;
    ASSERT_TRUE(holder.open(dir + "/" + platform::sysop_socket_name(module_dir, 1), problem)) << problem;

    TmuxPane pane(s.scratch.path());
    ASSERT_TRUE(pane.start(s.dir, recorded_run("./glombery 1", "status")));
    ASSERT_TRUE(wait_until([&] { return pane.screen().find("- Node 1") != std::string::npos; },
                           std::chrono::seconds(20)))
        << pane.screen();
    pane.keys("F10");
    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(s.dir + "stty.after"); },
                           std::chrono::seconds(30)))
        << pane.screen();
    std::string joined;
    for (char c : pane.screen())
        if (c != '\n') joined.push_back(c);
    const std::size_t said = joined.find("No sysop console for node 1: ");
    ASSERT_NE(std::string::npos, said) << pane.screen();
    EXPECT_NE(std::string::npos, joined.find("still running on this node", said)) << pane.screen();
    EXPECT_LT(joined.find("The SYSOP has terminated the game"), said) << pane.screen();
    EXPECT_EQ("0\n", session::testing::read_file(s.dir + "status"));
}

}  // namespace
}  // namespace module
