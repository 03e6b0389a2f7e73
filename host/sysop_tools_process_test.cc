// The sysop's tools beside the server: velmhost who and velmhost passwd.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/characters.h"
#include "host/passwords.h"
#include "platform/linux_files.h"
#include "platform/linux_held_lock.h"
#include "platform/linux_process.h"
#include "platform/testing/polling.h"
#include "platform/testing/pty.h"
#include "platform/testing/shell.h"
#include "platform/testing/temp_dir.h"

namespace host {
namespace {

using platform::testing::built_program;
using platform::testing::run_output;
using platform::testing::shell_quoted;

struct ToolsRig {
    platform::testing::TempDir scratch{"glombery-tools"};
    std::string dir = scratch.path().string() + "/bbs";
    Installation inst = installation(dir);
    std::string velmhost = built_program("velmhost");
    ToolsRig() { run_output(shell_quoted(velmhost) + " init " + shell_quoted(dir)); }
    std::string said(const std::string& params) {
        return run_output(shell_quoted(velmhost) + " " + params + " </dev/null 2>&1");
    }
};

// A node and the character its drop file names, held by some host: who
// names both; a node held at the login has no character yet.
TEST(SysopTools, WhoNamesTheCharacterOnEachNode) {
    ToolsRig rig;
    EXPECT_EQ("Nobody is on just now.\n", rig.said("who " + shell_quoted(rig.dir)));
    platform::LinuxFiles files;
    const std::optional<std::uint16_t> bram = find_character(files, rig.inst, "bram");
    ASSERT_TRUE(bram.has_value());
    std::ofstream(rig.inst.host_dir + "INFO.3") << *bram << "\r\n3\r\n";
    int node3 = -1, node5 = -1, character = -1;
    std::string error;
    const std::string lock = in_play_lock_path(rig.inst);
    ASSERT_EQ(platform::HoldResult::HELD, platform::hold_lock(lock, node_lock_slot(3), node3, error));
    ASSERT_EQ(platform::HoldResult::HELD, platform::hold_lock(lock, node_lock_slot(5), node5, error));
    ASSERT_EQ(platform::HoldResult::HELD, platform::hold_lock(lock, *bram, character, error));
    EXPECT_EQ("node 3 Bram\nnode 5 (logging in)\n", rig.said("who " + shell_quoted(rig.dir)));
    platform::release_held_lock(node3);
    platform::release_held_lock(node5);
    platform::release_held_lock(character);
}

// The password is typed twice on the terminal, never shown, and kept as
// a hash; --clear takes it out; a BBS's character has none to set.
TEST(SysopTools, PasswdSetsAndClearsAPassword) {
    ToolsRig rig;
    platform::testing::Pty pty;
    ASSERT_GE(pty.slave, 0);
    const int pid = platform::spawn_program(rig.velmhost, {"passwd", rig.dir, "gorm"},
                                            rig.scratch.path().string(), pty.slave, pty.slave);
    ASSERT_GT(pid, 0);
    // Each line once its prompt shows (the terminal's raw mode starts afresh).
    std::string shown;
    for (const char* prompt : {"New password (4 to 64 characters): ", "The same again: "}) {
        ASSERT_TRUE(platform::testing::wait_until([&] {
            shown += pty.drain();
            return shown.find(prompt) != std::string::npos;
        })) << shown;
        ASSERT_EQ(9, ::write(pty.master, "secret-1\r", 9));
    }
    EXPECT_EQ(0, platform::wait_program(pid));
    shown += pty.drain();
    EXPECT_NE(std::string::npos, shown.find("The password of Gorm is set.")) << shown;
    EXPECT_EQ(std::string::npos, shown.find("secret-1")) << shown;
    platform::LinuxFiles files;
    const std::optional<std::uint16_t> gorm = find_character(files, rig.inst, "gorm");
    ASSERT_TRUE(gorm.has_value());
    const auto owners = read_owners(files, password_path(rig.inst));
    ASSERT_EQ(1u, owners.count(*gorm));
    EXPECT_TRUE(password_matches(owners.at(*gorm).hash, "secret-1"));

    EXPECT_NE(std::string::npos,
              rig.said("passwd --clear " + shell_quoted(rig.dir) + " Gorm").find("has no password now"));
    EXPECT_EQ(0u, read_owners(files, password_path(rig.inst)).count(*gorm));
    EXPECT_NE(std::string::npos,
              rig.said("passwd " + shell_quoted(rig.dir) + " Gorm").find("standard input is none"));
    EXPECT_NE(std::string::npos,
              rig.said("passwd " + shell_quoted(rig.dir) + " Nobody").find("no character is called Nobody"));
}

}  // namespace
}  // namespace host
