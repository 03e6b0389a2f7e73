// Multitasker detection on Linux and the bursts of time-slice releases.
#include "platform/multitasker.h"

#include <gtest/gtest.h>

#include "platform/testing/fake_platform.h"

namespace platform {
namespace {

TEST(Multitasker, LinuxIsNoMultitasker) {
    Environment env;
    env.multitasker_type = 9;
    env.desqview_present = true;
    detect_multitasker(env);
    desqview_check(env);
    EXPECT_EQ(0, env.multitasker_type);
    EXPECT_FALSE(env.desqview_present);
}

TEST(Multitasker, ReleasesComeInBurstsThatDoNotBlock) {
    // 7 * n is kept in 16 bits, so n = 10000 gives 70000 - 65536 = 4464 releases, not 70000.
    const struct { std::uint16_t n; int releases; } cases[] = {{1, 7}, {1000, 7000}, {10000, 4464}};
    for (const auto& c : cases) {
        testing::FakePlatform pc;
        release_time_slices(pc.os, c.n);
        EXPECT_EQ(c.releases, pc.waiter.calls) << c.n;
        // Every release in a burst passes idle_ms 0, so none of the waiter's calls may block.
        EXPECT_EQ(0, pc.waiter.blocking_calls);
    }
}

}  // namespace
}  // namespace platform
