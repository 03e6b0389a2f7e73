// Descriptors that never block: what a relay between many callers and
// their doors needs (velmhost serve and door). A relay asks poll which of
// its descriptors can move data, then reads and writes what they take at
// once; one caller who reads nothing can never hold up the others.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct PollItem {
    int fd = -1;                        // negative: skipped
    bool want_read = false;
    bool want_write = false;
    // Results:
    bool readable = false;              // data, end of file or an error to read
    bool writable = false;
    bool failed = false;                // hung up or in error
};

// Waits up to timeout_ms (-1: no limit) until an item is ready; the count
// of ready items (0 on timeout or when a signal interrupted the wait).
int poll_items(std::vector<PollItem>& items, int timeout_ms);

constexpr long IO_WOULD_BLOCK = -2;

// Reads at most max bytes that are there, appending them to out: the count,
// 0 at end of file, -1 on an error, IO_WOULD_BLOCK when nothing is there.
long io_read(int fd, std::string& out, std::size_t max);
// The same into buf, which holds max bytes.
long io_read_into(int fd, char* buf, std::size_t max);
// Writes what the descriptor takes now: the count (0 when it takes
// nothing), -1 when the other side has gone or on an error.
long io_write(int fd, std::string_view data);

// Sets or clears O_NONBLOCK; the previous setting, or -1 on an error.
int set_nonblocking(int fd, bool on);

enum class Stop { HANGUP, TERMINATE, KILL };
// Sends SIGHUP, SIGTERM or SIGKILL to a child (and its process group, when
// it leads one). False when there is no such process.
bool stop_program(int pid, Stop how);

// True when fd is an open socket.
bool is_socket(int fd);
// True when fd is open at all.
bool is_open(int fd);
// Why fd is no connected stream socket (a caller's line): "is not an
// open socket", "is a datagram socket", "is not connected (a listening
// socket?)"; empty when it is one.
std::string stream_socket_problem(int fd);
// What fd is as a caller's line: "a terminal", "a pipe" or "a socket";
// empty when it is none of them (closed, a file, /dev/null).
std::string line_kind(int fd);
// Waits up to timeout_ms for fd to have something to read (a key, or its
// end); false when the time ran out first.
bool wait_for_input(int fd, int timeout_ms);

}  // namespace platform
