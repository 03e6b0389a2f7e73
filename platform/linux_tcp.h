// Sockets and child programs for velmhost serve: a listening socket on the
// loopback address, a door started on one end of a socket pair, and the
// waits and transfers of the relay between the two.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Listens on 127.0.0.1:port; -1 and the reason in `error` on failure.
int tcp_listen_local(int port, std::string& error);
// Listens on a numeric IPv4 or IPv6 address (port 0: any free port),
// non-blocking; -1 and the reason in `error` on failure.
int tcp_listen(const std::string& address, int port, std::string& error);
// The port a socket is bound to (-1 on an error).
int tcp_port_of(int fd);
// A caller's new connection, or -1 when none waits: non-blocking, with
// keys sent on at once (no Nagle delay) and TCP keepalive, so a peer that
// vanished without a word is found within about two minutes. With
// `sys_error`, the system's error number when none was taken (EAGAIN: none
// waits; EMFILE: out of descriptors).
int tcp_accept_caller(int listen_fd, int* sys_error = nullptr);
// A new connection, or -1.
int tcp_accept(int listen_fd);
// A connection to 127.0.0.1:port, or -1.
int tcp_connect_local(int port);
// The far end of a connected socket, for the log: "192.0.2.7:40312",
// "[2001:db8::1]:40312"; "" when it is not an internet socket.
std::string peer_address(int fd);

// Starts program (args without its own name) in work_dir with one end of a
// socket pair as its standard input and output; `fd` is the other end,
// non-blocking. The program leads a process group of its own, so a
// terminal's Ctrl-C reaches the host alone, and the host's stop signals
// reach whatever the program started.
// With `own_errors`, its standard error goes to a pipe of its own too,
// whose read end (non-blocking) is `err_fd`, so that a host running many
// programs can tell which said what; otherwise it shares the host's.
struct ChildLink {
    int pid = -1;
    int fd = -1;
    int err_fd = -1;
};
ChildLink spawn_linked(const std::string& program, const std::vector<std::string>& args,
                       const std::string& work_dir, bool own_errors = false);
// The exit status of a child that has ended (128 + signal), -1 while it runs.
int child_status(int pid);

// Waits up to timeout_ms for input on any of fds; true at each index that
// has input (or end of file) to read.
std::vector<bool> wait_readable(const std::vector<int>& fds, int timeout_ms);
// Appends what is there to out: the byte count, 0 at end of file, -1 on
// an error.
long read_some(int fd, std::string& out);
// Writes everything; false when the other side has gone.
bool write_fully(int fd, std::string_view data);
// Ends the sending direction, so the reader sees end of file.
void shut_write(int fd);
void close_fd(int fd);

}  // namespace platform
