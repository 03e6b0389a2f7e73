// Putting a new build into an installation while its door runs.
#include "host/program_copy.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include "platform/linux_process.h"
#include "platform/testing/shell.h"
#include "platform/testing/temp_dir.h"

namespace host {
namespace {

namespace fs = std::filesystem;

ino_t inode(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_ino;
}

TEST(CopyProgram, NeverWritesIntoARunningProgramAndSkipsAnUnchangedOne) {
    platform::testing::TempDir scratch{"glombery-copy"};
    const std::string dir = scratch.path().string();
    const std::string running = dir + "/glombery";
    fs::copy_file("/bin/sleep", running);
    const int pid = platform::spawn_program(running, {"30"}, dir);
    ASSERT_GT(pid, 0);

    // The same bytes: nothing is written.
    std::string error;
    const ino_t before = inode(running);
    ASSERT_TRUE(copy_program("/bin/sleep", running, error)) << error;
    EXPECT_EQ(before, inode(running));

    // New bytes over the running program: a new file takes its name.
    ASSERT_TRUE(copy_program("/bin/true", running, error)) << error;
    EXPECT_NE(before, inode(running));
    EXPECT_EQ(platform::testing::read_file("/bin/true"), platform::testing::read_file(running));
    EXPECT_TRUE((fs::status(running).permissions() & fs::perms::owner_exec) != fs::perms::none);
    EXPECT_FALSE(fs::exists(running + ".new"));

    ::kill(pid, SIGKILL);
    platform::wait_program(pid);

    EXPECT_FALSE(copy_program(dir + "/missing", running, error));
    EXPECT_NE(std::string::npos, error.find("cannot copy")) << error;
}

}  // namespace
}  // namespace host
