// The sysop console's Unix-domain sockets on Linux: the door's endpoint
// (LinuxSysopEndpoint) and glombery-sysop's connection to it
// (LinuxSysopClient).
//
// Where the sockets live: /tmp/glombery-<uid>, a directory that only the
// door's user can reach (created 0700; a directory that is not a real one
// owned by the user its name gives, with mode 0700, is not used, by the
// door or by any console). Like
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
// glombery-sysop also finds the doors of other users, and talks only to a
// peer that runs as the owner of the directory it found the socket in.
#pragma once

#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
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

// True when a socket directory, as lstat found it, is the one of user
// `named` (the uid its name gives): a real directory, not a link, owned by
// that user and reachable by nobody else (mode 0700). Anything else may be
// planted by another user, and no console trusts it.
bool sysop_dir_trusted(const struct stat& st, uid_t named);

// A door socket found for a module directory.
struct SysopSocket {
    int node = 0;
    std::string path;
    uid_t owner = 0;                // the user its door runs as
};
// Where consoles look for doors' sockets: "<base>/glombery-<uid>" of the
// user who looks; root looks in every such directory.
struct SysopSearch {
    std::string base = "/tmp";
    uid_t as = ::geteuid();
};
// The sockets of module_dir's doors, by node, each in a directory trusted
// as its owner's (sysop_dir_trusted) and a socket of that owner: in this
// user's directory, and for root in every user's.
std::vector<SysopSocket> sysop_find_sockets(std::string_view module_dir, const SysopSearch& where = {});
// The other users whose doors' socket directories are in `base` (/tmp),
// in order: their doors are there, but only they and root may look.
std::vector<uid_t> sysop_other_users(const std::string& base = "/tmp");

// A connection takes one of the door's console slots only once it has
// proved to be a console: its first frame, a whole HELLO, came. Until then
// it waits among at most MAX_PENDING others (a newer one pushes the oldest
// out) for at most HELLO_MS, so idle connections of the door's own user
// cannot fill the slots; glombery-sysop sends its HELLO as it connects.
// The last slot is kept for root.
struct LinuxSysopEndpoint final : SysopEndpoint {
    static constexpr std::size_t MAX_CONNECTIONS = 8;
    static constexpr std::size_t MAX_PENDING = 8;
    static constexpr int HELLO_MS = 2000;
    // The most descriptors poll_fds puts out.
    static constexpr std::size_t MAX_FDS = 1 + MAX_CONNECTIONS + MAX_PENDING;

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

    // The descriptors to poll (at most MAX_FDS); returns how many were put
    // at fds.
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
        bool proven = false;        // its HELLO came: it holds a slot
        bool root = false;          // the peer runs as root
        std::int64_t accepted_ms = 0;
    };
    // The reading the HELLO's deadline is measured on; none: the system's
    // monotonic clock.
    Clock* clock = nullptr;
    int listen_fd = -1;
    std::string path;
    dev_t path_dev = 0;
    ino_t path_ino = 0;
    int next_peer = 1;
    std::vector<Connection> connections;
    std::deque<SysopIncoming> arrived;
    unsigned frames_sent = 0;       // for tests and benchmarks

private:
    std::int64_t now_ms();
    void accept_one();
    void read_from(std::size_t i);
    bool take_hello(std::size_t i, const SysopMessage& first);
    void expire_pending();
    std::size_t count(bool proven) const;
    void refuse(std::size_t i, SysopBye reason, const std::string& text);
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
    // for it without end. Connected, it checks by the peer's credentials
    // that the door runs as door_uid (the owner of the socket's directory;
    // for a user other than root, that user).
    SysopConnect try_connect(const std::string& socket_path, std::string& problem,
                             uid_t door_uid = ::geteuid());
    // Tries until connected, for up to wait_ms while the door is BUSY;
    // false with the reason otherwise (`last` tells what the last try
    // found).
    bool connect(const std::string& socket_path, std::string& problem, int wait_ms = 0,
                 uid_t door_uid = ::geteuid());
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
