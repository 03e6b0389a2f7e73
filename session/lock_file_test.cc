// Lock files against the in-memory disk and the test clock.
#include "session/lock_file.h"

#include <gtest/gtest.h>

#include "platform/runtime.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/fake_files.h"

namespace session {
namespace {

using platform::testing::FakeClock;
using platform::testing::FakeFiles;

// A clock whose waits let another node give its lock back at a set time.
struct OwnerReleases final : platform::Clock {
    // Time comes from this fake clock; the wrapper only adds the owner's release on top of its
    // sleeps.
    FakeClock& inner;
    FakeFiles& files;
    std::string lock;
    // The monotonic time at or after which the next sleep removes the lock, as its owner would.
    std::int64_t release_at_ms;
    OwnerReleases(FakeClock& c, FakeFiles& f, std::string l, std::int64_t at)
        : inner(c), files(f), lock(std::move(l)), release_at_ms(at) {}
    platform::DosDate today() override { return inner.today(); }
    platform::DosTime time_of_day() override { return inner.time_of_day(); }
    std::uint32_t bios_ticks() override { return inner.bios_ticks(); }
    std::int64_t monotonic_ms() override { return inner.monotonic_ms(); }
    void sleep_ms(int ms) override {
        inner.sleep_ms(ms);
        // The release happens only inside a sleep, so lock_file sees it on its next create after
        // the pause.
        if (inner.monotonic_ms() >= release_at_ms && files.exists(lock)) files.remove(lock);
    }
};

TEST(LockFile, LockNameReplacesTheLastCharacter) {
    // Only the final character changes, whatever the directory separator or extension.
    EXPECT_EQ("C:\\VELM\\PLAYER.DAX", lock_name("C:\\VELM\\PLAYER.DAT"));
    EXPECT_EQ("/bbs/LOGNOW.TXX", lock_name("/bbs/LOGNOW.TXT"));
    EXPECT_EQ("GLOMBERY.CFX", lock_name("GLOMBERY.CFG"));
}

TEST(LockFile, FreeLockIsTakenAtOnceAndGivenBack) {
    FakeFiles files;
    FakeClock clock;
    files.put("PLAYER.DAT", "data");
    lock_file(files, clock, "PLAYER.DAT");
    EXPECT_TRUE(files.exists("PLAYER.DAX"));
    // The fake disk holds the lock with empty contents, and taking a free lock costs no sleep.
    EXPECT_EQ("", files.contents("PLAYER.DAX"));
    EXPECT_EQ(0, clock.slept_ms);
    unlock_file(files, "PLAYER.DAT");
    EXPECT_FALSE(files.exists("PLAYER.DAX"));
    // The log records only the create and the remove of the lock, and the data file is left
    // untouched.
    EXPECT_EQ((std::vector<std::string>{"create PLAYER.DAX", "remove PLAYER.DAX"}), files.log);
    EXPECT_EQ("data", files.contents("PLAYER.DAT"));
}

TEST(LockFile, WaitsForTheOwnerWithoutSpinning) {
    FakeFiles files;
    FakeClock base;
    files.put("PLAYER.DAX", "");
    // The owner gives the lock back 1000 ms in, well before LOCK_STALE_MS, so the lock must never
    // be broken.
    OwnerReleases clock(base, files, "PLAYER.DAX", base.mono_ms + 1000);
    lock_file(files, clock, "PLAYER.DAT");
    EXPECT_TRUE(files.exists("PLAYER.DAX"));
    // Taken within a pause of the owner's release, never broken.
    EXPECT_GE(base.slept_ms, 1000);
    // With 1 ms pauses, the lock is taken within one poll of the release.
    EXPECT_LE(base.slept_ms, 1000 + LOCK_POLL_MS);
}

TEST(LockFile, StaleLockIsBrokenAfterAboutThreeSecondsEvenAcrossMidnight) {
    const struct { const char* name; int hour, minute, second; } starts[] = {
        {"morning", 10, 0, 0},
        {"just before midnight", 23, 59, 59},
    };
    for (const auto& s : starts) {
        SCOPED_TRACE(s.name);
        FakeFiles files;
        FakeClock clock;
        // Starting one second before midnight shows that the wait runs on the monotonic clock, not
        // on the time of day.
        clock.set(2026, 12, 12, s.hour, s.minute, s.second);
        files.put("LOGNOW.TXX", "");
        lock_file(files, clock, "LOGNOW.TXT");
        EXPECT_GE(clock.slept_ms, LOCK_STALE_MS - LOCK_POLL_MS);
        EXPECT_LE(clock.slept_ms, LOCK_STALE_MS + LOCK_POLL_MS);
        // The stale lock is removed once and then recreated by this node.
        EXPECT_EQ((std::vector<std::string>{"remove LOGNOW.TXX", "create LOGNOW.TXX"}), files.log);
    }
}

TEST(LockFile, StaleLockThatCannotBeReadIsBrokenToo) {
    FakeFiles files;
    FakeClock clock;
    files.put("PLAYER.DAX", "");
    // Being unreadable is no obstacle: lock_file removes the lock without reading it.
    files.unreadable.insert("PLAYER.DAX");
    lock_file(files, clock, "PLAYER.DAT");
    EXPECT_GE(clock.slept_ms, LOCK_STALE_MS - LOCK_POLL_MS);
    EXPECT_EQ((std::vector<std::string>{"remove PLAYER.DAX", "create PLAYER.DAX"}), files.log);
}

TEST(LockFile, MissingFilesAreNoTrouble) {
    FakeFiles files;
    unlock_file(files, "PLAYER.DAT");
    delete_if_exists(files, "NOSUCH.DAT");
    EXPECT_TRUE(files.log.empty());
    EXPECT_FALSE(file_exists(files, "NOSUCH.DAT"));
    // A file that is there but cannot be read exists all the same: taking
    // it for a missing one would have it created anew, emptied.
    files.put("HIDDEN.DAT", "x");
    files.unreadable.insert("HIDDEN.DAT");
    // The lower-case name is expected to find HIDDEN.DAT, so the fake disk matches names
    // regardless of case.
    EXPECT_TRUE(file_exists(files, "hidden.dat"));
}

TEST(LockFile, LockThatCannotBeCreatedIsARunTimeError) {
    FakeFiles files;
    FakeClock clock;
    // A failing write makes create_exclusive return something other than file-exists, so there is
    // no waiting.
    files.failing_writes.insert("NODIR/PLAYER.DAX");
    try {
        lock_file(files, clock, "NODIR/PLAYER.DAT");
        FAIL() << "lock taken";
    } catch (const platform::ProgramEnd& e) {
        EXPECT_TRUE(e.runtime_error);
        // The failed create's code becomes the run-time error number through lock_error.
        EXPECT_EQ(platform::DOS_PATH_NOT_FOUND, e.code);
    }
}

}  // namespace
}  // namespace session
