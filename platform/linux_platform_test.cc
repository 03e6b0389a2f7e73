// The Linux machine in a child process on a pseudo-terminal: however the
// program ends, the sysop's terminal is given back.
#include "platform/linux_platform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "platform/testing/pty.h"

namespace platform {
namespace {

struct ChildRun {
    std::string output;        // what reached the terminal
    int status = 0;            // as waitpid reports it
    struct termios after {};
};

// Runs body in a child whose standard input and output are a fresh
// pseudo-terminal; the child ends with _exit(0) if body returns. react sees
// the output so far and may type on the terminal.
using React = std::function<void(int master, const std::string& output)>;
ChildRun run_on_terminal(const std::function<void()>& body, struct termios* before,
                         const React& react = {}) {
    ChildRun run;
    testing::Pty pty;
    const int master = pty.master, slave = pty.slave;
    EXPECT_GE(master, 0);
    EXPECT_GE(slave, 0);
    ::tcgetattr(slave, before);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(slave, 0);
        ::dup2(slave, 1);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        body();
        ::_exit(0);
    }
    // The child's end wakes the poll through a pidfd; without one, look again
    // every few milliseconds.
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    char buf[16384];
    for (;;) {
        struct pollfd p[2] = {{master, POLLIN, 0}, {pidfd, POLLIN, 0}};
        if (::poll(p, pidfd >= 0 ? 2 : 1, pidfd >= 0 ? -1 : 5) > 0 && (p[0].revents & POLLIN)) {
            ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0) run.output.append(buf, static_cast<std::size_t>(n));
            if (react) react(master, run.output);
            continue;
        }
        if (::waitpid(pid, &run.status, WNOHANG) == pid) break;
    }
    if (pidfd >= 0) ::close(pidfd);
    ::tcgetattr(slave, &run.after);
    return run;
}

void expect_restored(const ChildRun& run, const struct termios& before) {
    EXPECT_EQ(before.c_lflag, run.after.c_lflag);
    EXPECT_EQ(before.c_iflag, run.after.c_iflag);
    std::size_t enter = run.output.find(TERMINAL_ENTER);
    ASSERT_NE(std::string::npos, enter);
    EXPECT_NE(std::string::npos, run.output.find(TERMINAL_LEAVE, enter));
}

TEST(LinuxPlatform, NothingIsTouchedBeforeASessionStarts) {
    struct termios before;
    ChildRun run = run_on_terminal([] {
        LinuxPlatform pc;
        screen_write(pc.os.screen, "hidden");
        flush_output(pc.os);
    }, &before);
    EXPECT_EQ("", run.output);
    EXPECT_EQ(before.c_lflag, run.after.c_lflag);
}

TEST(LinuxPlatform, TerminalIsRestoredOnEveryEnd) {
    const struct {
        const char* how;
        std::function<void(LinuxPlatform&)> end;
        int signal;   // the signal the child dies of; 0 for a normal exit
    } cases[] = {
        {"return", [](LinuxPlatform&) {}, 0},
        {"halt through run_program",
         [](LinuxPlatform& pc) { run_program(pc.os.runtime, [] { halt(3); }); }, 0},
        {"run-time error",
         [](LinuxPlatform& pc) { run_program(pc.os.runtime, [] { run_error(2); }); }, 0},
        {"exit without unwinding", [](LinuxPlatform&) { std::exit(0); }, 0},
        {"SIGTERM while waiting",
         [](LinuxPlatform& pc) {
             run_program(pc.os.runtime, [&] {
                 ::raise(SIGTERM);
                 idle(pc.os, 60000);
             });
         },
         0},
        {"SIGTERM twice while busy",
         [](LinuxPlatform&) {
             ::raise(SIGTERM);
             ::raise(SIGTERM);
         },
         SIGTERM},
        {"crash", [](LinuxPlatform&) { ::raise(SIGSEGV); }, SIGSEGV},
        {"abort", [](LinuxPlatform&) { std::abort(); }, SIGABRT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        struct termios before;
        ChildRun run = run_on_terminal([&] {
            LinuxPlatform pc;
            pc.start_local_console();
            screen_write(pc.os.screen, "Glombery");
            flush_output(pc.os);
            c.end(pc);
        }, &before);
        if (c.signal) {
            ASSERT_TRUE(WIFSIGNALED(run.status));
            EXPECT_EQ(c.signal, WTERMSIG(run.status));
        } else {
            ASSERT_TRUE(WIFEXITED(run.status));
            EXPECT_EQ(0, WEXITSTATUS(run.status));
        }
        EXPECT_NE(std::string::npos, run.output.find("Glombery"));
        expect_restored(run, before);
    }
}

TEST(LinuxPlatform, RemoteSessionSendsOnlyTheCallersBytes) {
    struct termios before;
    ChildRun run = run_on_terminal([] {
        ::dup2(1, 2);   // standard error on the caller's terminal too
        LinuxPlatform pc;
        pc.start_remote_line();
        screen_write(pc.os.screen, "local only");
        pc.os.line.write("to the caller\n");
        flush_output(pc.os);
        pc.display.plain_line("sysop's log line");
        pc.restore();
    }, &before);
    EXPECT_EQ("to the caller\n", run.output);   // raw: no CR added
    EXPECT_EQ(before.c_lflag, run.after.c_lflag);
    EXPECT_EQ(before.c_oflag, run.after.c_oflag);
}

// A line told to the sysop while the local console is drawn would be
// covered by the screen: it is said once the terminal is given back. With
// nothing drawn (a remote session) it is said at once.
TEST(LinuxPlatform, ALineForTheSysopIsNotLostUnderTheScreen) {
    const std::string line = "No sysop console for node 1: the reason";
    struct termios before;
    ChildRun run = run_on_terminal([&] {
        ::dup2(1, 2);   // standard error on the sysop's terminal, as it usually is
        LinuxPlatform pc;
        pc.display.keep_last_screen = true;
        pc.start_local_console();
        pc.tell_sysop(line);
        screen_write(pc.os.screen, "Glombery");
        flush_output(pc.os);
        pc.restore();
    }, &before);
    const std::size_t leave = run.output.rfind(TERMINAL_LEAVE);
    ASSERT_NE(std::string::npos, leave) << run.output;
    const std::size_t said = run.output.find(line);
    ASSERT_NE(std::string::npos, said) << run.output;
    EXPECT_EQ(said, run.output.rfind(line)) << "said once";
    EXPECT_LT(run.output.find("Glombery", leave), said) << "below what the door kept";
    expect_restored(run, before);

    run = run_on_terminal([&] {
        int log[2];
        if (::pipe2(log, O_NONBLOCK) != 0) ::_exit(2);
        ::dup2(log[1], 2);
        LinuxPlatform pc;
        pc.start_remote_line();
        pc.tell_sysop(line);
        char got[128] = {};
        const ssize_t n = ::read(log[0], got, sizeof got);
        pc.restore();
        ::_exit(n > 0 && std::string(got, static_cast<std::size_t>(n)) == line + "\n" ? 42 : 1);
    }, &before);
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(42, WEXITSTATUS(run.status)) << "said at once";
    EXPECT_EQ("", run.output);
}

TEST(LinuxPlatform, KeysFromTheTerminalReachTheKeyboard) {
    struct termios before;
    bool typed = false;
    // Once the console is drawn (raw mode is on), F10 as xterm sends it and
    // a Ctrl-C, which raw mode delivers as a key instead of a signal.
    ChildRun run = run_on_terminal(
        [] {
            LinuxPlatform pc;
            pc.start_local_console();
            std::string keys;
            while (keys.size() < 3) {
                pc.waiter.wait_input(1000);
                while (pc.keyboard.key_pressed()) keys.push_back(static_cast<char>(pc.keyboard.read_key()));
            }
            pc.restore();
            ::_exit(keys == std::string("\0\x44\x03", 3) ? 42 : 1);
        },
        &before,
        [&](int master, const std::string& out) {
            if (!typed && out.find(TERMINAL_ENTER) != std::string::npos) {
                typed = true;
                ASSERT_EQ(6, ::write(master, "\x1b[21~\x03", 6));
            }
        });
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(42, WEXITSTATUS(run.status));
    expect_restored(run, before);
}

}  // namespace
}  // namespace platform
