// Clearing what a killed process left in a shared directory.
#include "platform/linux_leftovers.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/linux_files.h"
#include "platform/testing/temp_dir.h"

namespace platform {
namespace {

// The id of a process that has ended (and been waited for).
long dead_pid() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

bool said(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

TEST(Leftovers, ClearsWhatADeadProcessLeftAndKeepsWhatALiveOneHolds) {
    testing::TempDir scratch{"glombery-leftovers"};
    const std::string dir = scratch.path().string() + "/";
    const std::string dead = std::to_string(dead_pid());
    const std::string live = std::to_string(::getppid());
    const auto put = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir + name) << text;
    };
    put("PLAYER.DAX", dead + "\r\n");
    put("password.dax", live + "\r\n");             // matched without regard to case
    put("MAIL3.DAX", dead + "\r\n");                 // not a lock asked about
    put("PASSWORD.DAT.new" + dead, "1 $argon2id$x\r\n");
    put("PASSWORD.DAT.new" + live, "1 $argon2id$x\r\n");
    put("INFO.7." + dead + ".0.$$$", "half");
    put("INFO.7." + live + ".3.$$$", "half");
    put("PLAYER.DAT", "records");
    put("NOTES.new", "a file of the sysop's");
    const auto lines = clear_leftovers(dir, {"PLAYER.DAX", "PASSWORD.DAX", "LOGNOW.TXX"});
    const auto there = [&](const std::string& name) { return std::filesystem::exists(dir + name); };
    EXPECT_FALSE(there("PLAYER.DAX"));
    EXPECT_FALSE(there("PASSWORD.DAT.new" + dead));
    EXPECT_FALSE(there("INFO.7." + dead + ".0.$$$"));
    for (const std::string& kept : {std::string("password.dax"), std::string("MAIL3.DAX"), "PASSWORD.DAT.new" + live,
                                    "INFO.7." + live + ".3.$$$", std::string("PLAYER.DAT"),
                                    std::string("NOTES.new")})
        EXPECT_TRUE(there(kept)) << kept;
    EXPECT_TRUE(said(lines, "PLAYER.DAX: removed, its owner (process " + dead + ") is gone"));
    EXPECT_TRUE(said(lines, "password.dax: kept, held by process " + live));
    EXPECT_EQ(4u, lines.size());

    // A lock without an owner is not proved stale: kept, and said so.
    put("LOGNOW.TXX", "");
    EXPECT_TRUE(said(clear_leftovers(dir, {"LOGNOW.TXX"}), "LOGNOW.TXX: left, no owner recorded"));
    EXPECT_TRUE(there("LOGNOW.TXX"));
}

// A lock this process takes names it, so a later start can tell.
TEST(Leftovers, ALockRecordsItsTaker) {
    testing::TempDir scratch{"glombery-leftovers"};
    const std::string lock = scratch.path().string() + "/PLAYER.DAX";
    LinuxFiles files;
    ASSERT_EQ(DOS_OK, files.create_exclusive(lock));
    EXPECT_EQ(DOS_FILE_EXISTS, files.create_exclusive(lock));
    EXPECT_EQ(std::to_string(::getpid()) + "\r\n", testing::read_file(lock));
}

}  // namespace
}  // namespace platform
