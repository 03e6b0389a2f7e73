// Standard input and output as the caller's line; see linux_line.h.
#include "platform/linux_line.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>


namespace platform {

void LinuxLine::start() {
    if (active) return;
    active = true;
    raw_mode_enter(raw_in, in_fd, true);
    if (!same_terminal(in_fd, out_fd)) raw_mode_enter(raw_out, out_fd, true);
}

void LinuxLine::stop() {
    flush();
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
}

bool LinuxLine::carrier() { return input_open && output_open && !hung_up; }

int LinuxLine::read_byte() {
    if (in_head >= in.size()) return -1;
    return static_cast<unsigned char>(in[in_head++]);
}

void LinuxLine::write(std::string_view bytes) {
    if (!output_open) return;   // the caller is gone; nothing can reach them
    out.append(bytes);
    if (out.size() >= FLUSH_AT) flush();
}

void LinuxLine::flush() {
    if (out.empty()) return;
    if (output_open && !write_all_fd(out_fd, out, &write_calls)) output_open = false;
    out.clear();
}

}  // namespace platform
