// Standard input and output as the caller's line; see linux_line.h.
#include "platform/linux_line.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux_signals.h"


namespace platform {

void LinuxLine::start() {
    if (active) return;
    active = true;
    raw_mode_enter(raw_in, in_fd, true);
    if (!same_terminal(in_fd, out_fd)) raw_mode_enter(raw_out, out_fd, true);
    int flags = ::fcntl(out_fd, F_GETFL);
    if (flags >= 0 && !(flags & O_NONBLOCK) && ::fcntl(out_fd, F_SETFL, flags | O_NONBLOCK) == 0)
        out_flags = flags;
}

void LinuxLine::stop() {
    flush();
    if (out_flags >= 0) ::fcntl(out_fd, F_SETFL, out_flags);
    out_flags = -1;
    raw_mode_leave(raw_out);
    raw_mode_leave(raw_in);
    active = false;
}

void LinuxLine::pump(short revents) {
    if (!active || !input_open) return;
    if (revents & (POLLIN | POLLHUP)) {
        if (in_head == in.size()) {
            in.clear();
            in_head = 0;
        }
        char buf[4096];
        ssize_t n = ::read(in_fd, buf, sizeof buf);
        if (n > 0)
            in.append(buf, static_cast<std::size_t>(n));
        else if (n == 0 || (errno != EINTR && errno != EAGAIN))
            input_open = false;   // end of file, or EIO from a closed pseudo-terminal
    } else if (revents & (POLLERR | POLLNVAL)) {
        input_open = false;
    }
    keep_plain();
}

int LinuxLine::read_byte() {
    if (in_head >= in.size()) return -1;
    --plain_available;
    return static_cast<unsigned char>(in[in_head++]);
}

void LinuxLine::write(std::string_view bytes) {
    if (!output_open) return;   // the caller is gone; nothing can reach them
    out.append(bytes);
    if (out.size() >= FLUSH_AT) flush();
}

void LinuxLine::flush() {
    if (out.empty()) return;
    if (output_open && !send(out)) close_output();
    out.clear();
}

bool LinuxLine::send(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(out_fd, bytes.data() + done, bytes.size() - done);
        ++write_calls;
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        // The caller is not taking what is sent. Signals are left for the
        // waiter to act on; this only stops waiting for them.
        SignalEvents ev = signals_pending();
        if (ev.end || ev.hangup || hung_up) return false;
        if (give_up && give_up()) return false;
        struct pollfd p[2] = {{out_fd, POLLOUT, 0}, {signals_wake_fd(), POLLIN, 0}};
        if (::poll(p, p[1].fd >= 0 ? 2 : 1, 1000) <= 0) continue;
        if (p[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
        // A wake for an event that does not end the wait (a resize): the
        // flag stays for the waiter; the pipe is emptied so as not to spin.
        if (p[1].revents) {
            char buf[64];
            while (::read(p[1].fd, buf, sizeof buf) > 0) {
            }
        }
    }
    return true;
}

}  // namespace platform
