// A pseudo-terminal standing in for the sysop's terminal in the Linux
// platform's tests, and reading whatever a descriptor holds just now.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace platform::testing {

// Everything `fd` can give without waiting.
inline std::string read_available(int fd) {
    std::string got;
    char buf[65536];
    struct pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

// The program under test holds `slave`; the test plays the terminal on
// `master`. Either is -1 when it could not be opened.
struct Pty {
    int master = -1, slave = -1;
    Pty() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0) return;
        ::grantpt(master);
        ::unlockpt(master);
        slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    }
    ~Pty() {
        if (slave >= 0) ::close(slave);
        close_master();
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // The terminal goes away: the program's side then reads EIO.
    void close_master() {
        if (master >= 0) ::close(master);
        master = -1;
    }
    std::string drain() const { return read_available(master); }
};

}  // namespace platform::testing
