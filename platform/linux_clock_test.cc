#include "platform/linux_clock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/linux_line.h"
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

std::int64_t thread_cpu_ns() {
    struct timespec ts;
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

short poll_in(int fd) {
    struct pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, 0);
    return p.revents;
}

// A caller who hangs up (end of file on standard input) during a pause: the
// pause ends there. What the caller sent before comes first, and then the
// end of input: at once when nothing was sent, at the waiter's next look
// otherwise.
TEST(LinuxClock, TheEndOfTheCallersInputCutsAPauseShort) {
    for (const std::string sent : {"", "Q"}) {
        SCOPED_TRACE(sent);
        int in[2];
        ASSERT_EQ(0, ::pipe(in));
        LinuxLine line(in[0], -1);
        line.start();
        LinuxClock clock;
        clock.line = &line;
        ASSERT_EQ(static_cast<ssize_t>(sent.size()), ::write(in[1], sent.data(), sent.size()));
        ::close(in[1]);
        const std::int64_t start = clock.monotonic_ms();
        clock.sleep_ms(5000);
        EXPECT_LT(clock.monotonic_ms() - start, 1000);
        EXPECT_EQ(!sent.empty(), line.carrier());
        if (!sent.empty()) {
            // Until the game has taken those bytes, pauses (the 1 ms looks of
            // a lock wait, say) are slept whole rather than spun through.
            const std::int64_t again = clock.monotonic_ms();
            clock.sleep_ms(20);
            EXPECT_GE(clock.monotonic_ms() - again, 20);
        }
        line.pump(poll_in(in[0]));   // the waiter's next look
        EXPECT_FALSE(line.carrier());
        for (char c : sent) EXPECT_EQ(c, line.read_byte());
        EXPECT_EQ(-1, line.read_byte());
        line.stop();
        ::close(in[0]);
    }
}

// Bytes the caller sends during a pause neither end it nor keep the
// processor busy, and a pause brings in no more of a flood than one wait
// would (the emulated port is handed the line's bytes in wait-sized
// helpings); nothing is lost.
TEST(LinuxClock, KeysDuringAPauseWaitForTheGame) {
    for (const std::size_t sent : {std::size_t{2}, std::size_t{20000}}) {
        SCOPED_TRACE(sent);
        int in[2];
        ASSERT_EQ(0, ::pipe(in));
        ::fcntl(in[1], F_SETPIPE_SZ, 65536);
        LinuxLine line(in[0], -1);
        line.start();
        LinuxClock clock;
        clock.line = &line;
        const std::string bytes(sent, 'k');
        ASSERT_EQ(static_cast<ssize_t>(sent), ::write(in[1], bytes.data(), sent));
        const std::int64_t start = clock.monotonic_ms();
        const std::int64_t cpu_before = thread_cpu_ns();
        clock.sleep_ms(60);
        const std::int64_t cpu_ns = thread_cpu_ns() - cpu_before;
        EXPECT_GE(clock.monotonic_ms() - start, 60);
        EXPECT_LT(cpu_ns, 20 * 1000000) << "the pause kept the processor busy";
        EXPECT_TRUE(line.carrier());
        EXPECT_LE(line.available(), 4096u);
        std::size_t got = 0;
        for (int look = 0; look < 100 && got < sent; ++look) {
            line.pump(poll_in(in[0]));   // the waiter's looks
            while (line.read_byte() >= 0) ++got;
        }
        EXPECT_EQ(sent, got);
        line.stop();
        ::close(in[0]);
        ::close(in[1]);
    }
}

}  // namespace
}  // namespace platform
