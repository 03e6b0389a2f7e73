// Lock files between real processes on the real disk: two nodes that
// take turns with a shared counter, and a node that died holding a lock.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/linux_clock.h"
#include "platform/linux_files.h"
#include "platform/runtime.h"
#include "platform/testing/temp_dir.h"
#include "session/lock_file.h"

namespace session {
namespace {

namespace fs = std::filesystem;

// Takes the lock, adds one to the counter in the file, gives the lock back.
bool add_one(platform::Files& files, platform::Clock& clock, const std::string& counter) {
    try {
        lock_file(files, clock, counter);
        std::string text;
        if (files.read_all(counter, text) != platform::DOS_OK) return false;
        long value = 0;
        const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
        // An empty or torn counter means two nodes were inside at once.
        if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) return false;
        const std::string next = std::to_string(value + 1);
        if (files.write_all(counter, next) != platform::DOS_OK) return false;
        unlock_file(files, counter);
        return true;
    } catch (const platform::ProgramEnd&) {
        return false;
    }
}

pid_t spawn_counter(const std::string& counter, int times) {
    pid_t pid = fork();
    if (pid == 0) {
        // The child never returns into the test runner.
        try {
            platform::LinuxFiles files;
            platform::LinuxClock clock;
            for (int i = 0; i < times; ++i)
                if (!add_one(files, clock, counter)) _exit(1);
        } catch (...) {
            _exit(2);
        }
        _exit(0);
    }
    return pid;
}

TEST(LockFileProcesses, TwoNodesLoseNoIncrement) {
    platform::testing::TempDir dir("glomlock");
    const std::string counter = dir.slash() + "COUNTER.DAT";
    platform::LinuxFiles files;
    ASSERT_EQ(platform::DOS_OK, files.write_all(counter, "0"));
    const int times = 2000;
    pid_t a = spawn_counter(counter, times);
    pid_t b = spawn_counter(counter, times);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    for (pid_t pid : {a, b}) {
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::string text;
    ASSERT_EQ(platform::DOS_OK, files.read_all(counter, text));
    EXPECT_EQ(std::to_string(2 * times), text);
    EXPECT_FALSE(files.can_read(dir.slash() + "COUNTER.DAX"));
}

TEST(LockFileProcesses, LockOfAKilledNodeIsBrokenAfterAboutThreeSeconds) {
    platform::testing::TempDir dir("glomlock");
    const std::string data = dir.slash() + "PLAYER.DAT";
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    pid_t owner = fork();
    if (owner == 0) {
        platform::LinuxFiles files;
        platform::LinuxClock clock;
        lock_file(files, clock, data);
        (void)!write(ready[1], "L", 1);
        for (;;) pause();
    }
    ASSERT_GT(owner, 0);
    char byte = 0;
    ASSERT_EQ(1, read(ready[0], &byte, 1));
    close(ready[0]);
    close(ready[1]);
    kill(owner, SIGKILL);
    waitpid(owner, nullptr, 0);

    platform::LinuxFiles files;
    platform::LinuxClock clock;
    ASSERT_TRUE(files.can_read(dir.slash() + "PLAYER.DAX"));
    const auto start = std::chrono::steady_clock::now();
    lock_file(files, clock, data);
    const auto waited = std::chrono::steady_clock::now() - start;
    // The clock counts whole milliseconds, so the wait may be a fraction short.
    EXPECT_GE(waited, std::chrono::milliseconds(LOCK_STALE_MS - 2));
    EXPECT_LT(waited, std::chrono::milliseconds(LOCK_STALE_MS + 1000));
    EXPECT_TRUE(files.can_read(dir.slash() + "PLAYER.DAX"));
    unlock_file(files, data);
}

}  // namespace
}  // namespace session
