// The least a relay between a caller and a door can cost on this machine,
// to read the server's own figures against: three processes of this one
// (fork), a "door" that answers each byte with a fixed screen over an
// AF_UNIX socketpair, a "relay" that polls its loopback TCP caller and
// that socketpair and moves the bytes with read and send, nothing more,
// and the caller here, one byte out and the screen back, `keys` times.
// Processor time from the scheduler's record, as for the real server.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "host/testing/process_figures.h"
#include "platform/linux_io.h"
#include "platform/linux_tcp.h"

namespace host::testing {

struct FloorCost {
    double relay_us = -1, door_us = -1;     // per key; -1: it could not run
};

// The door: a screen of `screen` bytes for each byte that comes.
[[noreturn]] inline void floor_door(int fd, std::size_t screen) {
    const std::string out(screen, 'x');
    char key = 0;
    while (::read(fd, &key, 1) == 1) {
        for (std::size_t sent = 0; sent < out.size();) {
            const ssize_t n = ::write(fd, out.data() + sent, out.size() - sent);
            if (n <= 0) ::_exit(1);
            sent += static_cast<std::size_t>(n);
        }
    }
    ::_exit(0);
}

// The relay: the first caller of `listener` and the door's `fd`, each
// way, until the caller hangs up.
[[noreturn]] inline void floor_relay(int listener, int fd) {
    pollfd waiting = {listener, POLLIN, 0};
    const int caller = ::poll(&waiting, 1, 10000) == 1 ? platform::tcp_accept_caller(listener) : -1;
    ::close(listener);
    if (caller >= 0) platform::set_nonblocking(caller, false);     // a send sends it all
    pollfd p[2] = {{caller, POLLIN, 0}, {fd, POLLIN, 0}};
    char buf[16384];
    while (caller >= 0 && ::poll(p, 2, -1) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (!p[i].revents) continue;
            const ssize_t n = ::read(p[i].fd, buf, sizeof buf);
            if (n <= 0) ::_exit(0);
            if (::send(p[1 - i].fd, buf, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) ::_exit(1);
        }
    }
    ::_exit(1);
}

// One key and its whole screen, as the caller sees them; false when the
// relay went away.
inline bool floor_key(int fd, std::size_t screen) {
    if (::write(fd, "v", 1) != 1) return false;
    char buf[16384];
    for (std::size_t got = 0; got < screen;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

inline FloorCost relay_floor(int keys, std::size_t screen) {
    FloorCost cost;
    std::string error;
    const int listener = platform::tcp_listen("127.0.0.1", 0, error);
    int pair[2];
    if (listener < 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        platform::close_fd(listener);
        return cost;
    }
    const int door = ::fork();
    if (door == 0) {
        ::close(listener);
        ::close(pair[0]);
        floor_door(pair[1], screen);
    }
    ::close(pair[1]);
    const int relay = door < 0 ? -1 : ::fork();
    if (relay == 0) floor_relay(listener, pair[0]);
    ::close(pair[0]);
    const int caller = relay < 0 ? -1 : platform::tcp_connect_local(platform::tcp_port_of(listener));
    ::close(listener);
    bool ok = caller >= 0;
    for (int i = 0; ok && i < 50; ++i) ok = floor_key(caller, screen);     // warm
    const long long relay0 = cpu_ns(relay), door0 = cpu_ns(door);
    for (int i = 0; ok && i < keys; ++i) ok = floor_key(caller, screen);
    if (ok) {
        cost.relay_us = static_cast<double>(cpu_ns(relay) - relay0) / 1000.0 / keys;
        cost.door_us = static_cast<double>(cpu_ns(door) - door0) / 1000.0 / keys;
    }
    platform::close_fd(caller);             // the relay ends, then the door
    for (int pid : {relay, door}) {
        if (pid <= 0) continue;
        if (!ok) ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    return cost;
}

}  // namespace host::testing
