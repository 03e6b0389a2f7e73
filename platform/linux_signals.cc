// Signal handlers, the self-pipe and the terminal guard; see linux_signals.h.
#include "platform/linux_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

constexpr int GUARD_SLOTS = 4;
constexpr std::size_t LEAVE_MAX = 64;

struct GuardSlot {
    volatile sig_atomic_t held = 0;
    int fd = -1;
    bool has_termios = false;
    struct termios saved {};
    char leave[LEAVE_MAX] = {};
    volatile std::size_t leave_len = 0;
};

// The process-wide state described in the header. Nothing else in the
// programs is kept at namespace scope.
struct SignalState {
    volatile sig_atomic_t end = 0;
    volatile sig_atomic_t hangup = 0;
    volatile sig_atomic_t resize = 0;
    int pipe_read = -1;
    int pipe_write = -1;
    bool installed = false;
    GuardSlot guards[GUARD_SLOTS];
};
SignalState state;

void wake() {
    if (state.pipe_write < 0) return;
    int saved_errno = errno;
    char b = 1;
    ssize_t ignored = ::write(state.pipe_write, &b, 1);
    (void)ignored;
    errno = saved_errno;
}

void restore_slot(GuardSlot& g) {
    if (!g.held) return;
    g.held = 0;
    std::size_t done = 0;
    while (done < g.leave_len) {
        ssize_t n = ::write(g.fd, g.leave + done, g.leave_len - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // TCSANOW: this path must not wait for a terminal that is not reading.
    if (g.has_termios) ::tcsetattr(g.fd, TCSANOW, &g.saved);
}

void on_end_signal(int sig) {
    if (state.end) {
        // A second request while the first is still unanswered: the program
        // is not reaching its waits. Give the terminal back and go.
        terminal_guard_restore_all();
        ::signal(sig, SIG_DFL);
        ::raise(sig);
        return;
    }
    state.end = 1;
    wake();
}

void on_hangup(int) {
    state.hangup = 1;
    wake();
}

void on_resize(int) {
    state.resize = 1;
    wake();
}

void on_fatal(int sig) {
    terminal_guard_restore_all();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void set_handler(int sig, void (*handler)(int), int flags) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    ::sigaction(sig, &sa, nullptr);
}

void restore_at_exit() { terminal_guard_restore_all(); }

}  // namespace

void signals_install() {
    if (state.installed) return;
    state.installed = true;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        state.pipe_read = fds[0];
        state.pipe_write = fds[1];
    }
    std::atexit(restore_at_exit);
    set_handler(SIGPIPE, SIG_IGN, 0);
    // A write past the file-size limit (ulimit -f) fails with EFBIG and is
    // reported like a full disk, instead of killing the program mid-write.
    set_handler(SIGXFSZ, SIG_IGN, 0);
    // No SA_RESTART: a blocked poll or write returns EINTR and the caller
    // looks at the flags.
    set_handler(SIGTERM, on_end_signal, 0);
    set_handler(SIGINT, on_end_signal, 0);
    set_handler(SIGHUP, on_hangup, 0);
    set_handler(SIGWINCH, on_resize, SA_RESTART);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT})
        set_handler(sig, on_fatal, SA_RESETHAND);
}

int signals_wake_fd() { return state.pipe_read; }

SignalEvents signals_take(bool woken) {
    SignalEvents ev;
    if (woken && state.pipe_read >= 0) {
        char buf[64];
        while (::read(state.pipe_read, buf, sizeof buf) > 0) {
        }
    }
    ev.end = state.end;
    ev.hangup = state.hangup;
    ev.resize = state.resize;
    state.end = 0;
    state.hangup = 0;
    state.resize = 0;
    return ev;
}

SignalEvents signals_pending() {
    SignalEvents ev;
    ev.end = state.end;
    ev.hangup = state.hangup;
    ev.resize = state.resize;
    return ev;
}

int terminal_guard_hold(int fd, const struct termios* saved, std::string_view leave) {
    for (int i = 0; i < GUARD_SLOTS; ++i) {
        GuardSlot& g = state.guards[i];
        if (g.held) continue;
        g.fd = fd;
        g.has_termios = saved != nullptr;
        if (saved) g.saved = *saved;
        g.leave_len = 0;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        g.held = 1;
        terminal_guard_set_leave(i, leave);
        return i;
    }
    return -1;
}

void terminal_guard_set_leave(int slot, std::string_view leave) {
    if (slot < 0 || slot >= GUARD_SLOTS) return;
    GuardSlot& g = state.guards[slot];
    // Shrink first, so a signal in between never writes a half-copied text.
    g.leave_len = 0;
    std::size_t n = leave.size() < LEAVE_MAX ? leave.size() : LEAVE_MAX;
    if (n) std::memcpy(g.leave, leave.data(), n);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g.leave_len = n;
}

void terminal_guard_release(int slot) {
    if (slot < 0 || slot >= GUARD_SLOTS) return;
    state.guards[slot].held = 0;
}

void terminal_guard_restore_all() {
    for (GuardSlot& g : state.guards) restore_slot(g);
}

}  // namespace platform
