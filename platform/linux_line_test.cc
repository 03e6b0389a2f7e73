#include "platform/linux_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/linux_signals.h"
#include "platform/testing/pty.h"

namespace platform {
namespace {

using testing::read_available;

short poll_now(int fd) {
    struct pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, 0);
    return p.revents;
}

TEST(LinuxLine, GathersBytesIntoFewWrites) {
    int sv[2];
    ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
    {
        LinuxLine line(sv[0], sv[0]);
        line.start();
        std::string sent;
        for (int i = 0; i < 8192; ++i) {
            char c = static_cast<char>('a' + i % 26);
            sent.push_back(c);
            line.write(std::string_view(&c, 1));
        }
        line.flush();
        EXPECT_LE(line.write_calls, 3u);
        EXPECT_EQ(sent, read_available(sv[1]));

        line.write("tail");
        EXPECT_EQ("", read_available(sv[1]));   // gathered until flushed
        line.flush();
        EXPECT_EQ("tail", read_available(sv[1]));
        unsigned calls = line.write_calls;
        line.flush();
        EXPECT_EQ(calls, line.write_calls);     // nothing gathered, no call

        // One byte at a time, as the serial hardware hands them over.
        std::string put;
        for (int i = 0; i < 5000; ++i) {
            put.push_back(static_cast<char>(i));
            line.put(static_cast<char>(i));
        }
        EXPECT_EQ(calls + 1, line.write_calls);   // gathered past FLUSH_AT once
        line.flush();
        EXPECT_EQ(put, read_available(sv[1]));
    }
    ::close(sv[0]);
    ::close(sv[1]);
}

TEST(LinuxLine, FlushRidesOutPartialWritesOnANonBlockingSocket) {
    int sv[2];
    ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
    ::fcntl(sv[0], F_SETFL, O_NONBLOCK);   // as some BBSes hand it over
    std::string sent;
    for (int i = 0; i < 300000; ++i) sent.push_back(static_cast<char>(i * 7));
    std::string got;
    std::thread reader([&] {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(sv[1], buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
    });
    {
        LinuxLine line(-1, sv[0]);
        line.write(sent);
        line.flush();
        EXPECT_TRUE(line.carrier());
    }
    ::close(sv[0]);
    reader.join();
    ::close(sv[1]);
    EXPECT_TRUE(got == sent);
}

TEST(LinuxLine, BytesArriveWhenPumpedAndEndOfFileDropsCarrier) {
    int fds[2];
    ASSERT_EQ(0, ::pipe(fds));
    LinuxLine line(fds[0], -1);
    line.start();
    ASSERT_EQ(3, ::write(fds[1], "Y\r\n", 3));
    EXPECT_EQ(0u, line.available());
    EXPECT_TRUE(line.watching());
    line.pump(poll_now(fds[0]));
    EXPECT_EQ(3u, line.available());
    EXPECT_EQ('Y', line.read_byte());

    ::close(fds[1]);
    line.pump(poll_now(fds[0]));
    EXPECT_FALSE(line.carrier());
    EXPECT_FALSE(line.watching());
    // What came before the end is still there to read.
    EXPECT_EQ('\r', line.read_byte());
    EXPECT_EQ('\n', line.read_byte());
    EXPECT_EQ(-1, line.read_byte());
    ::close(fds[0]);
}

// The serial hardware reads the carrier and the bytes waiting from the
// line's plain fields: they must say what carrier() and available() say
// after every change, whichever way carrier goes.
void expect_plain_agrees(LinuxLine& line) {
    ASSERT_TRUE(line.plain);
    EXPECT_EQ(line.carrier(), line.plain_carrier);
    EXPECT_EQ(line.available(), line.plain_available);
    EXPECT_EQ(line.carrier(), line_carrier(line));
    EXPECT_EQ(line.available(), line_available(line));
}

TEST(LinuxLine, PlainStateFollowsEveryChange) {
    signals_install();   // ignores SIGPIPE
    const struct { const char* what; void (*end)(LinuxLine&, int& in_writer, int& out_reader); } cases[] = {
        {"end of input", [](LinuxLine& l, int& w, int&) { ::close(w); w = -1; l.pump(poll_now(l.in_fd)); }},
        {"broken output", [](LinuxLine& l, int&, int& r) { ::close(r); r = -1; l.write("x"); l.flush(); }},
        {"hang-up", [](LinuxLine& l, int&, int&) { l.hang_up(); }},
        {"no input at start", [](LinuxLine& l, int&, int&) { l.close_input(); }},
        {"no output at start", [](LinuxLine& l, int&, int&) { l.close_output(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int in[2], out[2];
        ASSERT_EQ(0, ::pipe(in));
        ASSERT_EQ(0, ::pipe(out));
        {
            LinuxLine line(in[0], out[1]);
            expect_plain_agrees(line);
            line.start();
            ASSERT_EQ(3, ::write(in[1], "abc", 3));
            line.pump(poll_now(in[0]));
            expect_plain_agrees(line);
            EXPECT_EQ(3u, line.plain_available);
            EXPECT_EQ('a', line.read_byte());
            expect_plain_agrees(line);
            c.end(line, in[1], out[0]);
            expect_plain_agrees(line);
            EXPECT_FALSE(line.plain_carrier);
            EXPECT_EQ('b', line.read_byte());
            EXPECT_EQ('c', line.read_byte());
            EXPECT_EQ(-1, line.read_byte());
            expect_plain_agrees(line);
            // Whatever still comes in (input may outlive the carrier).
            if (in[1] >= 0) {
                ASSERT_EQ(1, ::write(in[1], "d", 1));
            }
            line.pump(poll_now(in[0]));
            expect_plain_agrees(line);
        }
        for (int fd : {in[0], in[1], out[0], out[1]})
            if (fd >= 0) ::close(fd);
    }
}

// A caller who stops reading: the output backs up, and a hang-up, an end
// signal or the session's time running out still ends the wait within a
// second, as carrier loss; the signal is left for the waiter to act on.
// (The alarm ends a test that would block for ever.)
TEST(LinuxLine, OutputToACallerWhoStopsReadingGivesUp) {
    signals_install();
    const struct { const char* what; int sig; bool give_up; } cases[] = {
        {"SIGTERM", SIGTERM, false}, {"SIGHUP", SIGHUP, false}, {"SIGINT", SIGINT, false},
        {"time over", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int out[2];
        ASSERT_EQ(0, ::pipe(out));
        LinuxLine line(out[0], out[1]);
        int asked = 0;
        if (c.give_up) line.give_up = [&] { return ++asked == 1; };
        line.start();
        ::alarm(20);
        if (c.sig) ::raise(c.sig);
        line.write(std::string(1 << 20, 'x'));
        line.flush();
        ::alarm(0);
        EXPECT_FALSE(line.carrier());
        if (c.give_up) {
            EXPECT_EQ(1, asked);
        }
        const SignalEvents ev = signals_take(true);
        EXPECT_EQ(c.sig == SIGTERM || c.sig == SIGINT, ev.end);
        EXPECT_EQ(c.sig == SIGHUP, ev.hangup);
        line.stop();
        EXPECT_EQ(0, ::fcntl(out[1], F_GETFL) & O_NONBLOCK);   // given back as it was
        ::close(out[0]);
        ::close(out[1]);
    }
}

TEST(LinuxLine, BrokenPipeDropsCarrierWithoutKillingTheDoor) {
    signals_install();   // ignores SIGPIPE, as the programs do
    int fds[2];
    ASSERT_EQ(0, ::pipe(fds));
    ::close(fds[0]);
    LinuxLine line(-1, fds[1]);
    EXPECT_TRUE(line.carrier());
    line.write("hello");
    line.flush();
    EXPECT_FALSE(line.carrier());
    line.write(std::string(10000, 'x'));   // dropped: no one to send it to
    line.flush();
    EXPECT_FALSE(line.carrier());
    ::close(fds[1]);
}

TEST(LinuxLine, ClosedPseudoTerminalDropsCarrierAndRawModeIsRestored) {
    testing::Pty pty;
    const int master = pty.master, slave = pty.slave;
    ASSERT_GE(master, 0);
    ASSERT_GE(slave, 0);
    struct termios before, during, after;
    ::tcgetattr(slave, &before);
    {
        LinuxLine line(slave, slave);
        line.start();
        ::tcgetattr(slave, &during);
        EXPECT_EQ(0u, during.c_lflag & (ECHO | ICANON | ISIG));
        EXPECT_EQ(0u, during.c_oflag & OPOST);

        // The caller's bytes pass untranslated both ways.
        ASSERT_EQ(2, ::write(master, "\r\x03", 2));
        line.pump(poll_now(slave));
        EXPECT_EQ('\r', line.read_byte());
        EXPECT_EQ(3, line.read_byte());
        line.write("a\n");
        line.flush();
        EXPECT_EQ("a\n", read_available(master));
        line.stop();
        ::tcgetattr(slave, &after);
        EXPECT_EQ(before.c_lflag, after.c_lflag);
        EXPECT_EQ(before.c_oflag, after.c_oflag);

        line.start();
        pty.close_master();   // the caller's side goes away: EIO
        line.pump(poll_now(slave));
        EXPECT_FALSE(line.carrier());
    }
}

}  // namespace
}  // namespace platform
