// What a killed server or door left, cleared at serve's start.
#include "host/stale_files.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/passwords.h"
#include "platform/linux_files.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/temp_dir.h"

namespace host {
namespace {

// Stale files are marked with the pid of a child that has already exited, so each one's owner is
// certainly gone.
TEST(StaleFiles, ClearedAtStartAndSaidInTheLog) {
    platform::testing::TempDir scratch{"glombery-stale"};
    const Installation inst = installation(scratch.path().string());
    std::filesystem::create_directories(inst.host_dir);
    std::filesystem::create_directories(inst.module_dir);
    platform::LinuxFiles files;
    platform::testing::FakeClock clock;
    write_demo(files, inst);                                // five characters
    // The child exits at once and is reaped, so its pid names no running process, and nothing is
    // listening under it.
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    const std::string dead = std::to_string(pid);
    std::ofstream(inst.host_dir + "PLAYER.DAX") << dead << "\r\n";
    std::ofstream(inst.host_dir + "PASSWORD.DAX") << dead << "\r\n";
    // A half-written replacement of PASSWORD.DAT, named after the dead process, is cleared too.
    std::ofstream(inst.host_dir + "PASSWORD.DAT.new" + dead) << "5 $argon2id$x\r\n";
    std::ofstream(inst.module_dir + "BERY2.DAX") << dead << "\r\n";
    std::string error;
    // The demo writes records 0 to 4, so the owner line for 4 stays while those for 5 and 6, past
    // the file's end, are taken out; the test expects 2 dropped and 1 owner left.
    ASSERT_TRUE(store_owner(files, clock, password_path(inst), 4, bbs_owner(DOOR_BBS), error));
    ASSERT_TRUE(store_owner(files, clock, password_path(inst), 5, caller_owner("$argon2id$x"), error));
    ASSERT_TRUE(store_owner(files, clock, password_path(inst), 6, bbs_owner(DOOR_BBS), error));

    std::ostringstream log;
    clear_stale_files(files, clock, inst, log);
    for (const std::string& gone : {inst.host_dir + "PLAYER.DAX", inst.host_dir + "PASSWORD.DAX",
                                    inst.host_dir + "PASSWORD.DAT.new" + dead,
                                    inst.module_dir + "BERY2.DAX"})
        EXPECT_FALSE(std::filesystem::exists(gone)) << gone;
    const auto owners = read_owners(files, password_path(inst));
    EXPECT_EQ(1u, owners.size());
    EXPECT_EQ(1u, owners.count(4));
    const std::string said = log.str();
    EXPECT_NE(std::string::npos,
              said.find("at start: " + inst.host_dir + "PLAYER.DAX: removed, its owner (process " +
                        dead + ") is gone")) << said;
    EXPECT_NE(std::string::npos, said.find("PASSWORD.DAT: took out 2 owner line(s)")) << said;
}

}  // namespace
}  // namespace host
