// Held byte locks on a real file.
#include "platform/linux_held_lock.h"

#include <gtest/gtest.h>

#include "platform/testing/temp_dir.h"

namespace platform {
namespace {

TEST(HeldLock, OneHolderPerByteUntilItLetsGo) {
    testing::TempDir dir{"glombery-held-lock"};
    const std::string path = dir.path().string() + "/INPLAY.LCK";
    int a = -1, b = -1, c = -1;
    std::string error;
    ASSERT_EQ(HoldResult::HELD, hold_lock(path, 3, a, error)) << error;
    // Another holder, even in the same process, finds the byte taken; the
    // byte beside it is free.
    EXPECT_EQ(HoldResult::BUSY, hold_lock(path, 3, b, error));
    EXPECT_EQ(-1, b);
    ASSERT_EQ(HoldResult::HELD, hold_lock(path, 4, c, error)) << error;
    release_held_lock(a);
    ASSERT_EQ(HoldResult::HELD, hold_lock(path, 3, b, error)) << error;
    release_held_lock(b);
    release_held_lock(c);
    release_held_lock(-1);

    EXPECT_EQ(HoldResult::FAILED, hold_lock(dir.path().string() + "/none/INPLAY.LCK", 0, a, error));
    EXPECT_NE(std::string::npos, error.find("/none/INPLAY.LCK: ")) << error;
    EXPECT_EQ(-1, a);
}

}  // namespace
}  // namespace platform
