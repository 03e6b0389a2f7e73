#include "platform/linux_clock.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

#include "platform/linux_signals.h"

namespace platform {
namespace {

// A pause of the game (two seconds of an ERROR message, say) does not hold
// a door whose caller hung up or that was told to end.
TEST(LinuxClock, AHangUpCutsAPauseShort) {
    signals_install();
    LinuxClock clock;
    for (int sig : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(sig);
        const pthread_t sleeper = ::pthread_self();
        std::thread later([sig, sleeper] {
            ::usleep(20000);
            ::pthread_kill(sleeper, sig);
        });
        const std::int64_t start = clock.monotonic_ms();
        clock.sleep_ms(10000);
        const std::int64_t took = clock.monotonic_ms() - start;
        later.join();
        EXPECT_LT(took, 1000);
        signals_take(true);
    }
}

}  // namespace
}  // namespace platform
