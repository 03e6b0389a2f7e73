// The sysop console's Unix-domain sockets on Linux: the door's endpoint
// (LinuxSysopEndpoint) and glombery-sysop's connection to it
// (LinuxSysopClient).
//
// Where the sockets live: /tmp/glombery-<uid>, a directory that only the
// door's user can reach (created 0700; a directory that is not a real one
// owned by the user with no group or other access is not used). Like
// tmux's /tmp/tmux-<uid>, it does not depend on $XDG_RUNTIME_DIR, which a
// door started by BBS software usually lacks while the sysop's login shell
// has it. Each door's socket is named for its module directory and node:
// "<16 hex digits of a hash of the module directory>-<node>", so it fits a
// socket address and two installations never meet.
//
// The socket exists while the door runs and is removed when it ends. A
// socket left by a killed door (nothing accepts on it) is taken over by the
// next door on that node; one that a running door still holds is left to
// it. Every connection is checked by its peer's credentials: only the
// door's user and root get in; anyone else is told so and closed. root's
// glombery-sysop also finds the doors of other users.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sysop_endpoint.h"

namespace platform {

// "/tmp/glombery-<uid>".
std::string sysop_socket_dir(uid_t uid);
// "<hash of module_dir>-<node>".
std::string sysop_socket_name(std::string_view module_dir, int node);
// Makes dir (0700) if it is missing and checks that it is private to this
// user; false with the reason otherwise.
bool sysop_private_dir(const std::string& dir, std::string& problem);

// True when fd is a terminal.
bool is_terminal(int fd);

// A door socket found for a module directory.
struct SysopSocket {
    int node = 0;
    std::string path;
};
// The sockets of module_dir's doors, by node: in this user's directory,
// and for root in every user's.
std::vector<SysopSocket> sysop_find_sockets(std::string_view module_dir);
// The other users whose doors' socket directories are in `base` (/tmp),
// in order: their doors are there, but only they and root may look.
std::vector<uid_t> sysop_other_users(const std::string& base = "/tmp");

struct LinuxSysopEndpoint final : SysopEndpoint {
    static constexpr std::size_t MAX_CONNECTIONS = 8;

    LinuxSysopEndpoint() = default;
    ~LinuxSysopEndpoint() override { close(); }
    LinuxSysopEndpoint(const LinuxSysopEndpoint&) = delete;
    LinuxSysopEndpoint& operator=(const LinuxSysopEndpoint&) = delete;

    // Opens the node's endpoint at `socket_path` (its directory must exist);
    // false with the reason when it cannot (a running door holds it, ...).
    bool open(const std::string& socket_path, std::string& problem);
    // Tells every connection the door has ended, closes them and removes
    // the socket; idempotent.
    void close();
    bool is_open() const { return listen_fd >= 0; }

    // The descriptors to poll (at most 1 + MAX_CONNECTIONS); returns how
    // many were put at fds.
    int poll_fds(struct pollfd* fds);
    // Brings in what poll found (the same fds, with revents).
    void pump(const struct pollfd* fds, int n);

    bool take(SysopIncoming& in) override;
    void send(int peer, std::string_view frame) override;
    void drop(int peer) override;

    struct Connection {
        int peer = 0;
        int fd = -1;
        std::string in;
    };
    int listen_fd = -1;
    std::string path;
    dev_t path_dev = 0;
    ino_t path_ino = 0;
    int next_peer = 1;
    std::vector<Connection> connections;
    std::deque<SysopIncoming> arrived;
    unsigned frames_sent = 0;       // for tests and benchmarks

private:
    void accept_one();
    void read_from(std::size_t i);
    void lose(std::size_t i, bool report);
};

// What one try to connect to a door's socket found.
enum class SysopConnect {
    CONNECTED,
    GONE,           // nothing accepts there (no door, or a killed door's socket)
    BUSY,           // a door that takes no connection now: its queue is full
    FAILED,         // anything else; the problem says what
};

// glombery-sysop's end: one connection to a door.
struct LinuxSysopClient {
    LinuxSysopClient() = default;
    ~LinuxSysopClient() { close(); }
    LinuxSysopClient(const LinuxSysopClient&) = delete;
    LinuxSysopClient& operator=(const LinuxSysopClient&) = delete;

    // One try that never waits: a door that is stopped or held up does
    // not accept, and once its queue is full a plain connect would wait
    // for it without end. Connected, it checks that the door runs as this
    // user (or that this user is root).
    SysopConnect try_connect(const std::string& socket_path, std::string& problem);
    // Tries until connected, for up to wait_ms while the door is BUSY;
    // false with the reason otherwise (`last` tells what the last try
    // found).
    bool connect(const std::string& socket_path, std::string& problem, int wait_ms = 0);
    void close();
    // Sends a whole frame; false when the door is gone (what it sent
    // before closing can still be read).
    bool send(std::string_view frame);
    // Reads what arrived (revents from poll on fd); false once the door
    // closed the connection.
    bool pump(short revents);
    // Waits up to timeout_ms (negative: no limit) for a whole message;
    // for the listing, which asks one question.
    SysopTake wait_message(SysopMessage& message, int timeout_ms);

    int fd = -1;
    bool open = false;
    SysopConnect last = SysopConnect::GONE;
    std::string in;
};

}  // namespace platform
