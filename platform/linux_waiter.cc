// The poll loop under release_time_slice; see linux_waiter.h.
#include "platform/linux_waiter.h"

#include <poll.h>

#include "platform/linux_signals.h"
#include "platform/runtime.h"

namespace platform {

void LinuxWaiter::wait_input(int timeout_ms) {
    struct pollfd fds[3 + LinuxSysopEndpoint::MAX_FDS];
    int n = 0, kb = -1, ln = -1, wk = -1;
    if (signals_wake_fd() >= 0) {
        wk = n;
        fds[n++] = {signals_wake_fd(), POLLIN, 0};
    }
    if (keyboard.watching()) {
        kb = n;
        fds[n++] = {keyboard.fd, POLLIN, 0};
    }
    if (line.watching()) {
        ln = n;
        fds[n++] = {line.in_fd, POLLIN, 0};
    }
    const int sp = n;
    if (sysop) n += sysop->poll_fds(fds + n);
    int limit = keyboard.wait_limit_ms();
    if (timeout_ms < 0) timeout_ms = NO_LIMIT;
    // Input already brought in is not waited for again (keys from a sysop
    // console wait in the keyboard in a remote session too).
    if (keyboard.key_pressed() || (line.active && line.available() > 0) ||
        (sysop && !sysop->arrived.empty()))
        timeout_ms = 0;
    if (limit >= 0 && (timeout_ms == NO_LIMIT || limit < timeout_ms)) timeout_ms = limit;
    // Before a wait the caller sees everything sent so far; a mere look
    // (a key test between two pieces of a screen) leaves it gathered.
    if (timeout_ms != 0) line.flush();

    ++polls;
    if (::poll(fds, static_cast<nfds_t>(n), timeout_ms) < 0)
        for (int i = 0; i < n; ++i) fds[i].revents = 0;   // EINTR: look at the flags

    keyboard.pump(kb >= 0 ? fds[kb].revents : 0);
    if (ln >= 0) line.pump(fds[ln].revents);
    if (sysop) sysop->pump(fds + sp, n - sp);

    SignalEvents ev = signals_take(wk >= 0 && fds[wk].revents != 0);
    if (ev.resize) display.invalidate();
    if (ev.hangup && line.active) line.hang_up();
    // Ctrl-C on a terminal too small for the screen: the size notice's way
    // out, which ends as SIGINT does.
    bool end = ev.end || (ev.hangup && !line.active) || keyboard.take_held_interrupt();
    if (keyboard.ended && !keyboard_end_reported) {
        keyboard_end_reported = true;
        end = true;
    }
    if (!end) return;
    if (on_end)
        on_end();
    else
        halt(0);
}

}  // namespace platform
