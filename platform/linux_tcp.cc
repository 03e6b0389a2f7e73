// POSIX sockets, fork and poll for velmhost serve.
#include "platform/linux_tcp.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

int tcp_listen_local(int port, std::string& error) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    // SO_REUSEADDR lets bind succeed while connections from an earlier run still sit in TIME_WAIT
    // on the port; a failure of this call is ignored.
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0 || ::listen(fd, 8) < 0) {
        error = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

// The address must be a numeric IPv4 or IPv6 literal, so no name lookup can stall here; only the
// first result is used. For example, "::1" gives an AF_INET6 socket. Unlike tcp_listen_local, the
// socket is non-blocking, and its backlog is 128.
int tcp_listen(const std::string& address, int port, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int e = ::getaddrinfo(address.c_str(), service.c_str(), &hints, &found); e != 0) {
        error = "not a numeric address: " + address + " (" + ::gai_strerror(e) + ")";
        return -1;
    }
    const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = std::strerror(errno);
        ::freeaddrinfo(found);
        return -1;
    }
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const bool ok = ::bind(fd, found->ai_addr, found->ai_addrlen) == 0 && ::listen(fd, 128) == 0;
    ::freeaddrinfo(found);
    if (!ok) {
        error = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

// Returns the bound port in host order for IPv4 or IPv6, or -1 when getsockname fails.
int tcp_port_of(int fd) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return -1;
    if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
}

// Returns a non-blocking, close-on-exec connection, or -1 with errno copied to sys_error when it
// is non-null, so a caller can tell EAGAIN from a real failure.
int tcp_accept_caller(int listen_fd, int* sys_error) {
    const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
        if (sys_error) *sys_error = errno;
        return -1;
    }
    // Keepalive after 60 s of silence, then every 10 s, 6 tries.
    const int on = 1, idle_s = 60, interval_s = 10, count = 6;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle_s, sizeof idle_s);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval_s, sizeof interval_s);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

// Unlike tcp_accept_caller, the connection stays blocking and gets no keepalive or no-delay
// options.
int tcp_accept(int listen_fd) { return ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC); }

int tcp_connect_local(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The child's stdin and stdout are both its end of one socketpair. Its stderr goes to a pipe when
// own_errors is set; otherwise it inherits the parent's. The result holds {pid, parent's socket
// end, error pipe's read end or -1}, or is empty on any failure.
ChildLink spawn_linked(const std::string& program, const std::vector<std::string>& args,
                       const std::string& work_dir, bool own_errors) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) < 0) return {};
    int errors[2] = {-1, -1};
    if (own_errors && ::pipe2(errors, O_CLOEXEC) < 0) {
        ::close(pair[0]);
        ::close(pair[1]);
        return {};
    }
    // argv is built before fork, so the child does no allocation between fork and exec.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    // Both a failed chdir and a failed exec end the child with 127.
    if (pid == 0) {
        ::setpgid(0, 0);
        // dup2 clears close-on-exec on the copies, so only they reach the door.
        ::dup2(pair[1], 0);
        ::dup2(pair[1], 1);
        if (errors[1] >= 0) ::dup2(errors[1], 2);
        if (::chdir(work_dir.c_str()) != 0) ::_exit(127);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pair[1]);
    if (errors[1] >= 0) ::close(errors[1]);
    if (pid < 0) {
        ::close(pair[0]);
        if (errors[0] >= 0) ::close(errors[0]);
        return {};
    }
    ::setpgid(pid, pid);        // also here, so no signal can come before the child's own
    ::fcntl(pair[0], F_SETFL, ::fcntl(pair[0], F_GETFL) | O_NONBLOCK);
    if (errors[0] >= 0) ::fcntl(errors[0], F_SETFL, ::fcntl(errors[0], F_GETFL) | O_NONBLOCK);
    return {pid, pair[0], errors[0]};
}

std::string peer_address(int fd) {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return {};
    char host[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&a);
        ::inet_ntop(AF_INET, &v4->sin_addr, host, sizeof host);
        return std::string(host) + ":" + std::to_string(ntohs(v4->sin_port));
    }
    if (a.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a);
        ::inet_ntop(AF_INET6, &v6->sin6_addr, host, sizeof host);
        return "[" + std::string(host) + "]:" + std::to_string(ntohs(v6->sin6_port));
    }
    return {};
}

// Returns -1 while the child has not ended, its exit code, 128 + the signal number when it was
// killed (for example, SIGKILL gives 137), or 127 when waitpid fails.
int child_status(int pid) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == 0) return -1;
    if (r < 0) return 127;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// After EINTR, poll is retried with the full timeout again. POLLHUP and POLLERR count as readable,
// so the caller's read reports end-of-file or the error. On a timeout, every entry is false.
std::vector<bool> wait_readable(const std::vector<int>& fds, int timeout_ms) {
    std::vector<pollfd> p;
    for (int fd : fds) p.push_back({fd, POLLIN, 0});
    int r;
    do {
        r = ::poll(p.data(), p.size(), timeout_ms);
    } while (r < 0 && errno == EINTR);
    std::vector<bool> ready(fds.size(), false);
    for (std::size_t i = 0; r > 0 && i < p.size(); ++i)
        ready[i] = (p[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    return ready;
}

// Appends up to 4096 bytes and returns how many. It returns 0 at end-of-file and -1 on an error,
// leaving errno set, such as EAGAIN on a non-blocking descriptor.
long read_some(int fd, std::string& out) {
    char buf[4096];
    ssize_t n;
    do {
        n = ::read(fd, buf, sizeof buf);
    } while (n < 0 && errno == EINTR);
    if (n > 0) out.append(buf, static_cast<std::size_t>(n));
    return static_cast<long>(n);
}

// MSG_NOSIGNAL turns a closed peer into an EPIPE failure rather than a SIGPIPE. Short sends are
// looped until all the data has gone. On a non-blocking socket, a full buffer ends this with
// false.
bool write_fully(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Half-closes the connection: the peer reads end-of-file, while this side can still read.
void shut_write(int fd) { ::shutdown(fd, SHUT_WR); }

void close_fd(int fd) {
    if (fd >= 0) ::close(fd);
}

}  // namespace platform
