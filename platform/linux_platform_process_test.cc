// The Linux machine as a BBS may start the door: with a standard
// descriptor closed, or with standard error on the caller's own socket or
// pipe (a door started with 2>&1). Each case runs in a child process,
// since it is about the process's own descriptors.
#include "platform/linux_platform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "platform/linux_signals.h"

namespace platform {
namespace {

// Runs `check` in a child set up by `arrange`; true when it held there.
bool holds_in_child(const std::function<void()>& arrange,
                    const std::function<bool(LinuxPlatform&)>& check) {
    pid_t pid = ::fork();
    if (pid == 0) {
        arrange();
        LinuxPlatform pc;
        ::_exit(check(pc) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(LinuxPlatformProcess, AClosedCallersLineIsCarrierLossNotOneOfOurOwnDescriptors) {
    // Input closed: no carrier, and the signal pipe did not take fd 0.
    EXPECT_TRUE(holds_in_child([] { ::close(0); }, [](LinuxPlatform& pc) {
        return !pc.line.carrier() && signals_wake_fd() > 2;
    }));
    // Output closed: no carrier either.
    EXPECT_TRUE(holds_in_child([] { ::close(1); }, [](LinuxPlatform& pc) {
        return !pc.line.carrier() && signals_wake_fd() > 2;
    }));
    // Standard error closed: no sysop lines anywhere, still a caller.
    EXPECT_TRUE(holds_in_child([] { ::close(2); }, [](LinuxPlatform& pc) {
        return pc.display.log < 0 && pc.line.carrier() && signals_wake_fd() > 2;
    }));
}

TEST(LinuxPlatformProcess, StandardErrorOnTheCallersSocketOrPipeGetsNothing) {
    const struct { const char* what; std::function<void()> arrange; bool log_kept; } cases[] = {
        {"one socket for all three", [] {
             int sv[2];
             ::socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
             ::dup2(sv[0], 0);
             ::dup2(sv[0], 1);
             ::dup2(sv[0], 2);
         }, false},
        {"2>&1 on the output pipe", [] {
             int p[2];
             ::pipe(p);
             ::dup2(p[1], 1);
             ::dup2(p[1], 2);
         }, false},
        {"a log file of its own", [] {
             char name[] = "/tmp/glombery-log-XXXXXX";
             int f = ::mkstemp(name);
             ::unlink(name);
             int p[2];
             ::pipe(p);
             ::dup2(p[1], 1);
             ::dup2(f, 2);
         }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool kept = c.log_kept;
        EXPECT_TRUE(holds_in_child(c.arrange, [kept](LinuxPlatform& pc) {
            return (pc.display.log >= 0) == kept;
        }));
    }
}

}  // namespace
}  // namespace platform
