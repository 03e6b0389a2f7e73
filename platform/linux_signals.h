// Signals and the terminal guard: the one piece of process-wide state.
//
// A signal handler cannot reach the records main builds, so what it needs
// lives here, at namespace scope, and nowhere else:
//  - flags (sig_atomic_t) for SIGTERM/SIGINT, SIGHUP and SIGWINCH, and a
//    self-pipe the handler writes one byte to, so a waiter blocked in poll
//    wakes up. The handler does nothing else; the waiter acts on the flags
//    at its next pass (see linux_waiter.h).
//  - the terminal guard: the saved settings of every terminal the program
//    put in raw mode, plus the bytes that undo the drawing (leave the
//    alternate screen, show the cursor). They are restored by the owner's
//    normal restore, and as a last resort at process exit (atexit) and on a
//    fatal signal (SIGSEGV, SIGABRT, ...), where only async-signal-safe
//    calls (write, tcsetattr) are used before the signal is raised again.
// SIGPIPE is ignored: a broken pipe shows up as EPIPE on the caller's line.
// SIGXFSZ is ignored: a write past the file-size limit fails with EFBIG.
#pragma once

#include <termios.h>

#include <string_view>

namespace platform {

struct SignalEvents {
    bool end = false;       // SIGTERM or SIGINT
    bool hangup = false;    // SIGHUP
    bool resize = false;    // SIGWINCH
};

// Installs the handlers and the self-pipe, once per process; later calls do
// nothing.
void signals_install();
// The read end of the self-pipe (-1 before signals_install).
int signals_wake_fd();
// The events since the last call, and clears them. `woken`: poll found the
// self-pipe readable, so it is drained first (otherwise no system call).
SignalEvents signals_take(bool woken);
// The events not yet taken, left in place for the next signals_take: for
// code that must stop what it is doing (a write the caller is not reading)
// and let the waiter act on them. No system call.
SignalEvents signals_pending();

// Remembers fd's settings to restore, and bytes to write to it before;
// returns a slot for terminal_guard_release (-1 when all slots are taken).
int terminal_guard_hold(int fd, const struct termios* saved, std::string_view leave);
// Changes the bytes written before the settings are restored.
void terminal_guard_set_leave(int slot, std::string_view leave);
// Forgets a slot (its owner has restored the terminal itself).
void terminal_guard_release(int slot);
// Restores every held terminal now and forgets them. Async-signal-safe.
void terminal_guard_restore_all();

}  // namespace platform
