// poll, non-blocking read and write, and the door's stop signals.
#include "platform/linux_io.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::size_t POLL_ON_STACK = 64;

// poll_into builds one pollfd per item in p, polls, and writes the results back into the items.
int poll_into(std::vector<PollItem>& items, pollfd* p, int timeout_ms) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        short events = 0;
        if (items[i].want_read) events |= POLLIN;
        if (items[i].want_write) events |= POLLOUT;
        p[i] = {items[i].fd, events, 0};
    }
    const int r = ::poll(p, items.size(), timeout_ms);
    for (std::size_t i = 0; i < items.size(); ++i) {
        // On a timeout or a poll failure, every item's result flags are cleared.
        const short rev = r > 0 ? p[i].revents : 0;
        // A hangup or an error counts as readable only for an item that wants to read, so its next
        // read reports the end or the error.
        items[i].readable = (rev & (POLLIN | POLLHUP | POLLERR)) != 0 && items[i].want_read;
        items[i].writable = (rev & POLLOUT) != 0;
        // A hangup is a failure only for an item that does not read.
        items[i].failed = (rev & (POLLERR | POLLNVAL)) != 0 ||
                          ((rev & POLLHUP) != 0 && !items[i].want_read);
    }
    // A timeout and a poll failure both return 0.
    return r > 0 ? r : 0;
}

}  // namespace

int poll_items(std::vector<PollItem>& items, int timeout_ms) {
    // A round of a few descriptors allocates nothing.
    if (items.size() <= POLL_ON_STACK) {
        // Up to 64 items fit on the stack; more items take a vector.
        pollfd p[POLL_ON_STACK];
        return poll_into(items, p, timeout_ms);
    }
    std::vector<pollfd> p(items.size());
    return poll_into(items, p.data(), timeout_ms);
}

long io_read_into(int fd, char* buf, std::size_t max) {
    ssize_t n;
    do {
        n = ::read(fd, buf, max);
    } while (n < 0 && errno == EINTR);
    // A return of 0 means end of input, IO_WOULD_BLOCK means no data yet, and -1 is any other
    // error.
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? IO_WOULD_BLOCK : -1;
    return static_cast<long>(n);
}

long io_read(int fd, std::string& out, std::size_t max) {
    char buf[16384];
    // At most 16384 bytes are read per call, whatever max asks for.
    const long n = io_read_into(fd, buf, max < sizeof buf ? max : sizeof buf);
    if (n > 0) out.append(buf, static_cast<std::size_t>(n));
    return n;
}

long io_write(int fd, std::string_view data) {
    if (data.empty()) return 0;
    ssize_t n;
    do {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE. A descriptor that is not a socket
        // fails with ENOTSOCK and falls back to write.
        n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == ENOTSOCK) n = ::write(fd, data.data(), data.size());
    } while (n < 0 && errno == EINTR);
    // Unlike reads, a write that would block returns 0, so 0 means nothing was written yet.
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    return static_cast<long>(n);
}

int set_nonblocking(int fd, bool on) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return -1;
    const int want = on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
    if (want != flags && ::fcntl(fd, F_SETFL, want) < 0) return -1;
    // The result is the flag's earlier state, 1 or 0, so a caller can restore it.
    return (flags & O_NONBLOCK) != 0 ? 1 : 0;
}

bool stop_program(int pid, Stop how) {
    if (pid <= 0) return false;
    const int sig = how == Stop::HANGUP ? SIGHUP : how == Stop::TERMINATE ? SIGTERM : SIGKILL;
    // When pid leads its own process group, the whole group gets the signal first. The result
    // reflects only the signal sent to pid itself.
    if (::getpgid(pid) == pid) ::kill(-pid, sig);
    return ::kill(pid, sig) == 0;
}

bool is_socket(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

// F_GETFD fails on a descriptor that is not open.
bool is_open(int fd) { return fd >= 0 && ::fcntl(fd, F_GETFD) >= 0; }

std::string line_kind(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return {};
    if (S_ISSOCK(st.st_mode)) return "a socket";
    if (S_ISFIFO(st.st_mode)) return "a pipe";
    // A character device is called a terminal only when isatty confirms it.
    if (S_ISCHR(st.st_mode) && ::isatty(fd)) return "a terminal";
    return {};
}

bool wait_for_input(int fd, int timeout_ms) {
    std::vector<PollItem> items{{fd, true}};
    return poll_items(items, timeout_ms) > 0;
}

std::string stream_socket_problem(int fd) {
    if (!is_socket(fd)) return "is not an open socket";
    int type = 0;
    socklen_t len = sizeof type;
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0) return "is not an open socket";
    if (type == SOCK_DGRAM) return "is a datagram socket, not a caller's connection";
    if (type != SOCK_STREAM) return "is not a stream socket";
    sockaddr_storage peer{};
    len = sizeof peer;
    // getpeername fails on a stream socket that has no peer, such as a listening one.
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0)
        return "is not connected (a listening socket?)";
    return {};
}

}  // namespace platform
