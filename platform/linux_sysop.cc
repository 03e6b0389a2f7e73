// The sysop console's sockets on Linux; see linux_sysop.h.
#include "platform/linux_sysop.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/linux_tcp.h"

namespace platform {

namespace {

// A user's socket directory is this prefix plus the uid, e.g. "glombery-1000" for uid 1000;
// uid_of_dir_name parses the same form back.
constexpr char DIR_NAME[] = "glombery-";     // and the uid, in /tmp
// When this many connections wait to be accepted, a non-blocking connect gets EAGAIN, which
// try_connect reports as BUSY.
constexpr int BACKLOG = 8;
// How often a console tries again to reach a door whose queue is full.
constexpr int BUSY_RETRY_MS = 20;

// 64-bit FNV-1a: each byte is XORed in and the value multiplied, wrapping modulo 2^64, so one
// module directory always gives the same socket name.
std::uint64_t fnv1a(std::string_view s) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (char c : s) {
        h ^= static_cast<std::uint8_t>(c);
        h *= 0x100000001b3ULL;
    }
    return h;
}

// The path and its terminating NUL must fit in sun_path; a path exactly as long as sun_path is
// refused, since the copy of size + 1 bytes would overrun it.
bool make_address(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Reads errno, so it must be called straight after the failing call, before anything else can
// change it.
std::string why(const std::string& what) { return what + ": " + std::strerror(errno); }

// The uid of the process at the other end of a connected socket; -1 when
// the kernel does not say.
long peer_uid(int fd) {
    // SO_PEERCRED gives the credentials the peer had when it connected, not whoever holds the
    // socket later.
    struct ucred cred;
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return -1;
    return static_cast<long>(cred.uid);
}

bool peer_allowed(int fd) {
    long uid = peer_uid(fd);
    // Only root or the door's own effective uid may connect; an unknown uid (-1) is refused.
    return uid >= 0 && (uid == 0 || static_cast<uid_t>(uid) == ::geteuid());
}

// Writes a whole frame to a non-blocking socket; false when it cannot go
// now (full, or gone): a half-sent frame would break the stream.
bool send_whole(int fd, std::string_view frame) {
    // MSG_DONTWAIT keeps this from blocking even on a blocking socket, and MSG_NOSIGNAL turns a
    // closed peer into a failed send instead of SIGPIPE; a send of 0 bytes also counts as failure.
    std::size_t done = 0;
    while (done < frame.size()) {
        ssize_t n = ::send(fd, frame.data() + done, frame.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
    return true;
}

// True when something accepts connections at path (a running door).
bool someone_listens(const sockaddr_un& addr) {
    // The probe is a blocking socket. ECONNREFUSED (a socket file nobody listens on) and ENOENT
    // (no file) are the only answers that mean nobody is there; any other error counts as a
    // listener, so the socket is left alone.
    int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return true;   // cannot tell: leave the socket alone
    int r = ::connect(probe, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    int err = errno;
    ::close(probe);
    return r == 0 || (err != ECONNREFUSED && err != ENOENT);
}

// The uid a socket directory's name gives ("glombery-<uid>"); false for
// any other name.
bool uid_of_dir_name(std::string_view name, uid_t& uid) {
    const std::string_view prefix = DIR_NAME;
    if (name.substr(0, prefix.size()) != prefix) return false;
    const std::string_view digits = name.substr(prefix.size());
    // At most 10 digits, so stoull cannot overflow: "glombery-1000" gives 1000, while "glombery-"
    // and "glombery-12a" are refused.
    if (digits.empty() || digits.size() > 10 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const unsigned long long value = std::stoull(std::string(digits));
    uid = static_cast<uid_t>(value);
    // The round trip through uid_t refuses values too large for it, and (uid_t)-1 is refused
    // because it stands for no user in the system calls.
    return value == uid && uid != static_cast<uid_t>(-1);
}

}  // namespace

std::string sysop_socket_dir(uid_t uid) { return SysopSearch{}.base + "/" + DIR_NAME + std::to_string(uid); }

// Sixteen hex digits of the hash, a dash and the node: node 3 gives "<16 hex digits>-3". hex has
// 17 bytes for the digits and snprintf's NUL.
std::string sysop_socket_name(std::string_view module_dir, int node) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fnv1a(module_dir)));
    return std::string(hex) + "-" + std::to_string(node);
}

bool sysop_private_dir(const std::string& dir, std::string& problem) {
    // An existing directory is accepted here, but only if the lstat check below finds it is a real
    // directory that this user owns with mode 0700; a symbolic link fails S_ISDIR.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        problem = why("cannot make " + dir);
        return false;
    }
    struct stat st;
    if (::lstat(dir.c_str(), &st) != 0) {
        problem = why(dir);
        return false;
    }
    if (!sysop_dir_trusted(st, ::geteuid())) {
        problem = dir + " is not a directory that only this user (uid " +
                  std::to_string(::geteuid()) + ") can reach; remove it";
        return false;
    }
    return true;
}

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

bool sysop_dir_trusted(const struct stat& st, uid_t named) {
    // The mode must be exactly 0700: 0750 or 0500 both fail, as does any owner other than the uid
    // the directory is named for.
    return S_ISDIR(st.st_mode) && st.st_uid == named && (st.st_mode & 0777) == 0700;
}

std::vector<SysopSocket> sysop_find_sockets(std::string_view module_dir, const SysopSearch& where) {
    std::vector<std::pair<std::string, uid_t>> dirs;
    // A nonzero `as` searches only that user's directory; 0 scans every "glombery-<uid>" directory
    // under base, each checked against the uid in its own name.
    if (where.as != 0) {
        dirs.emplace_back(where.base + "/" + DIR_NAME + std::to_string(where.as), where.as);
    } else if (DIR* d = ::opendir(where.base.c_str())) {
        while (dirent* e = ::readdir(d)) {
            uid_t uid = 0;
            if (uid_of_dir_name(e->d_name, uid)) dirs.emplace_back(where.base + "/" + e->d_name, uid);
        }
        ::closedir(d);
    }
    const std::string prefix = sysop_socket_name(module_dir, 0);
    // The name for node 0 ends in "0"; dropping that one character leaves "<hash>-", the part
    // every node's socket of this module shares.
    const std::string key = prefix.substr(0, prefix.size() - 1);   // "<hash>-"
    std::vector<SysopSocket> found;
    for (const auto& [dir, uid] : dirs) {
        struct stat st;
        if (::lstat(dir.c_str(), &st) != 0 || !sysop_dir_trusted(st, uid)) continue;
        DIR* d = ::opendir(dir.c_str());
        if (!d) continue;
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (name.rfind(key, 0) != 0) continue;
            std::string rest = name.substr(key.size());
            // One to three digits, so nodes 0 to 999, and stoi below cannot fail or overflow.
            if (rest.empty() || rest.size() > 3 ||
                !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            const std::string path = dir + "/" + name;
            // The owner's own socket: not a link to another's, nor a file.
            if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != uid) continue;
            found.push_back({std::stoi(rest), path, uid});
        }
        ::closedir(d);
    }
    // Ordered by node, then by owner uid, so the same node run by two users keeps a fixed order.
    std::sort(found.begin(), found.end(), [](const SysopSocket& a, const SysopSocket& b) {
        return a.node != b.node ? a.node < b.node : a.owner < b.owner;
    });
    return found;
}

// Lists users other than this one who have a socket directory under base, each counted only if the
// directory is real and owned by the uid in its name; its mode is not checked here.
std::vector<uid_t> sysop_other_users(const std::string& base) {
    std::vector<uid_t> users;
    DIR* d = ::opendir(base.c_str());
    if (!d) return users;
    while (dirent* e = ::readdir(d)) {
        uid_t uid = 0;
        if (!uid_of_dir_name(e->d_name, uid)) continue;
        struct stat st;
        // A socket directory is a real one, owned by the user it is named for.
        if (::lstat((base + "/" + e->d_name).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        if (uid != st.st_uid || st.st_uid == ::geteuid()) continue;
        users.push_back(st.st_uid);
    }
    ::closedir(d);
    std::sort(users.begin(), users.end());
    return users;
}

// Calling open again on an open endpoint does nothing and keeps the first socket path.
bool LinuxSysopEndpoint::open(const std::string& socket_path, std::string& problem) {
    if (is_open()) return true;
    sockaddr_un addr;
    if (!make_address(socket_path, addr)) {
        problem = socket_path + ": the name is too long for a socket";
        return false;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        problem = why("socket");
        return false;
    }
    auto fail = [&](const std::string& reason) {
        problem = reason;
        ::close(fd);
        return false;
    };
    // A lambda because the bind is tried a second time after a stale socket file is removed.
    auto bind_it = [&] { return ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0; };
    if (!bind_it()) {
        if (errno != EADDRINUSE) return fail(why("cannot make " + socket_path));
        if (someone_listens(addr))
            return fail(socket_path + " is held by a door that is still running on this node");
        // Left by a door that was killed: take it over.
        ::unlink(socket_path.c_str());
        if (!bind_it()) return fail(why("cannot make " + socket_path));
    }
    struct stat st;
    // The socket's device and inode are recorded right after listen so close can later tell this
    // file from one another door put at the same path.
    if (::listen(fd, BACKLOG) != 0 || ::lstat(socket_path.c_str(), &st) != 0)
        return fail(why("cannot listen on " + socket_path));
    ::chmod(socket_path.c_str(), 0600);
    listen_fd = fd;
    path = socket_path;
    path_dev = st.st_dev;
    path_ino = st.st_ino;
    return true;
}

// Each console is sent BYE ENDED before its socket is closed; queued messages and the watcher are
// dropped too, even when the endpoint never listened.
void LinuxSysopEndpoint::close() {
    for (Connection& c : connections) {
        send_whole(c.fd, sysop_frame(SysopType::BYE, encode_bye(SysopBye::ENDED, "")));
        ::close(c.fd);
    }
    connections.clear();
    arrived.clear();
    watcher = -1;
    if (listen_fd < 0) return;
    ::close(listen_fd);
    listen_fd = -1;
    // Only our own socket: never one another door has put there since.
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && st.st_dev == path_dev && st.st_ino == path_ino)
        ::unlink(path.c_str());
}

// fds needs room for one entry plus one per connection; the listening socket is always first, and
// nothing is added when the endpoint is closed.
int LinuxSysopEndpoint::poll_fds(struct pollfd* fds) {
    if (listen_fd < 0) return 0;
    int n = 0;
    fds[n++] = {listen_fd, POLLIN, 0};
    for (const Connection& c : connections) fds[n++] = {c.fd, POLLIN, 0};
    return n;
}

// Connections are found by fd, not by position, because read_from can erase one and shift later
// indexes during this loop. Pending connections are checked for their hello timeout on every pump,
// whatever woke it.
void LinuxSysopEndpoint::pump(const struct pollfd* fds, int n) {
    for (int i = 0; i < n; ++i) {
        if (fds[i].revents == 0) continue;
        if (fds[i].fd == listen_fd) {
            accept_one();
            continue;
        }
        for (std::size_t k = 0; k < connections.size(); ++k) {
            if (connections[k].fd == fds[i].fd) {
                read_from(k);
                break;
            }
        }
    }
    expire_pending();
}

// An injected clock wins, so tests can drive HELLO_MS timeouts; otherwise the steady clock,
// unaffected by changes of wall time.
std::int64_t LinuxSysopEndpoint::now_ms() {
    if (clock) return clock->monotonic_ms();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::size_t LinuxSysopEndpoint::count(bool proven) const {
    return static_cast<std::size_t>(std::count_if(connections.begin(), connections.end(),
                                                  [proven](const Connection& c) { return c.proven == proven; }));
}

void LinuxSysopEndpoint::accept_one() {
    // The listening socket is non-blocking, so a connection that vanished before the accept just
    // yields an error here instead of blocking.
    int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    const long uid = peer_uid(fd);
    if (!peer_allowed(fd)) {
        send_whole(fd, sysop_frame(SysopType::BYE,
                                   encode_bye(SysopBye::REFUSED,
                                              "Only the door's user (uid " + std::to_string(::geteuid()) +
                                                  ") or root may use this node's console.")));
        ::close(fd);
        return;
    }
    // The oldest that has not said hello makes room.
    if (count(false) >= MAX_PENDING) {
        // Connections are appended in accept order, so the first unproven one found is the oldest
        // pending one.
        for (std::size_t i = 0; i < connections.size(); ++i) {
            if (connections[i].proven) continue;
            refuse(i, SysopBye::BUSY, "The door has too many connections; try again.");
            break;
        }
    }
    // Each connection gets the next peer number and starts unproven, marked root when the peer's
    // uid is 0 and timed from now for the hello limit.
    connections.push_back({next_peer++, fd, {}, false, uid == 0, now_ms()});
    // A console's HELLO is usually there already.
    read_from(connections.size() - 1);
}

// The first whole frame of a connection: a HELLO proves it a console,
// which then takes a slot if one is free (the last only for root); false
// when the connection was refused instead.
bool LinuxSysopEndpoint::take_hello(std::size_t i, const SysopMessage& first) {
    // With MAX_CONNECTIONS at N and N-1 consoles already proven, root's hello takes the last slot
    // and anyone else's is refused BUSY, so root can always get in unless all N are taken.
    if (first.type != SysopType::HELLO) {
        refuse(i, SysopBye::BROKEN, "Not a sysop console's message.");
        return false;
    }
    const std::size_t proven = count(true);
    if (proven >= MAX_CONNECTIONS || (proven + 1 == MAX_CONNECTIONS && !connections[i].root)) {
        refuse(i, SysopBye::BUSY, "The door has too many connections; try again.");
        return false;
    }
    connections[i].proven = true;
    return true;
}

// One read per call; EINTR and EAGAIN leave the connection as it was, while end of stream or
// another error drops it, reported only if it had said hello.
void LinuxSysopEndpoint::read_from(std::size_t i) {
    Connection& c = connections[i];
    char buf[16384];
    ssize_t n = ::read(c.fd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
        lose(i, c.proven);
        return;
    }
    c.in.append(buf, static_cast<std::size_t>(n));
    for (;;) {
        SysopIncoming msg;
        msg.peer = c.peer;
        SysopTake t = sysop_take(c.in, msg.message);
        if (t == SysopTake::NONE) return;
        // After refuse the connection is erased and `c` refers to freed storage, so the loop must
        // return at once.
        if (t == SysopTake::BROKEN) {
            refuse(i, SysopBye::BROKEN, "Not a sysop console's message.");
            return;
        }
        // The HELLO itself is also queued, so the door's console learns of the new peer.
        if (!c.proven && !take_hello(i, msg.message)) return;
        arrived.push_back(std::move(msg));
    }
}

// Connections that have not said hello in time are let go.
void LinuxSysopEndpoint::expire_pending() {
    const std::int64_t now = now_ms();
    // Counting down keeps each refuse, which erases an entry, from making the loop skip the one
    // after it.
    for (std::size_t i = connections.size(); i > 0; --i) {
        const Connection& c = connections[i - 1];
        if (!c.proven && now - c.accepted_ms >= HELLO_MS)
            refuse(i - 1, SysopBye::BROKEN, "No sysop console's hello came in time.");
    }
}

// Tells the connection why it ends, and closes it.
void LinuxSysopEndpoint::refuse(std::size_t i, SysopBye reason, const std::string& text) {
    // The BYE is best effort: the connection is dropped whether it went or not.
    send_whole(connections[i].fd, sysop_frame(SysopType::BYE, encode_bye(reason, text)));
    lose(i, connections[i].proven);
}

// Erasing shifts later connections down, so callers must not use index i, or a reference to that
// entry, afterwards.
void LinuxSysopEndpoint::lose(std::size_t i, bool report) {
    int peer = connections[i].peer;
    ::close(connections[i].fd);
    connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i));
    // A watcher reported gone stays named until the door's console takes
    // the report, so that it knows its sysop has left (and ends a chat the
    // sysop opened); screens for it meanwhile go nowhere. One the console
    // drops itself it has already let go.
    if (watcher == peer && !report) {
        watcher = -1;
        shown_valid = false;
    }
    if (!report) return;
    SysopIncoming gone;
    gone.peer = peer;
    gone.gone = true;
    arrived.push_back(std::move(gone));
}

bool LinuxSysopEndpoint::take(SysopIncoming& in) {
    if (arrived.empty()) return false;
    in = std::move(arrived.front());
    arrived.pop_front();
    return true;
}

// An unknown peer is ignored; only frames that went whole are counted in frames_sent.
void LinuxSysopEndpoint::send(int peer, std::string_view frame) {
    for (std::size_t i = 0; i < connections.size(); ++i) {
        if (connections[i].peer != peer) continue;
        if (send_whole(connections[i].fd, frame))
            ++frames_sent;
        else
            lose(i, true);   // a console that does not read is let go
        return;
    }
}

// Dropped without a gone report, so the console that asked for this gets no message about it.
void LinuxSysopEndpoint::drop(int peer) {
    for (std::size_t i = 0; i < connections.size(); ++i)
        if (connections[i].peer == peer) return lose(i, false);
}

SysopConnect LinuxSysopClient::try_connect(const std::string& socket_path, std::string& problem,
                                           uid_t door_uid) {
    // Closing first discards any earlier connection and its unread bytes.
    close();
    sockaddr_un addr;
    if (!make_address(socket_path, addr)) {
        problem = socket_path + ": the name is too long for a socket";
        return SysopConnect::FAILED;
    }
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        problem = why("socket");
        return SysopConnect::FAILED;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        const int err = errno;
        // EAGAIN means the door's accept queue is full (BUSY, worth retrying); ECONNREFUSED or
        // ENOENT mean no door is there (GONE).
        problem = err == EAGAIN ? "the door takes no connection now"
                  : err == ECONNREFUSED || err == ENOENT ? std::string("no door is running there")
                                                         : why(socket_path);
        close();
        return err == EAGAIN ? SysopConnect::BUSY
               : err == ECONNREFUSED || err == ENOENT ? SysopConnect::GONE
                                                      : SysopConnect::FAILED;
    }
    long uid = peer_uid(fd);
    // The door must run as door_uid, so a socket some other user made at this path is refused.
    if (uid < 0 || static_cast<uid_t>(uid) != door_uid) {
        problem = socket_path + " does not belong to a door of " +
                  (door_uid == ::geteuid() ? std::string("this user") : "uid " + std::to_string(door_uid));
        close();
        return SysopConnect::FAILED;
    }
    // Connected: from now on the console waits for the door as it chooses.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    open = true;
    return SysopConnect::CONNECTED;
}

bool LinuxSysopClient::connect(const std::string& socket_path, std::string& problem, int wait_ms,
                               uid_t door_uid) {
    using Clock = std::chrono::steady_clock;
    // With wait_ms 100 and a door that stays busy, connect tries about every BUSY_RETRY_MS ms
    // until 100 ms pass; it always tries at least once, even with wait_ms 0.
    const auto end = Clock::now() + std::chrono::milliseconds(wait_ms);
    for (;;) {
        last = try_connect(socket_path, problem, door_uid);
        if (last == SysopConnect::CONNECTED) return true;
        if (last != SysopConnect::BUSY || Clock::now() >= end) return false;
        ::poll(nullptr, 0, BUSY_RETRY_MS);
    }
}

void LinuxSysopClient::close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    open = false;
    in.clear();
}

// False when the door has closed; what it said before is still to be read.
bool LinuxSysopClient::send(std::string_view frame) { return open && write_fully(fd, frame); }

// POLLHUP, POLLERR and POLLNVAL also lead to a read, so a closed door shows up as end of stream or
// an error and marks the client closed.
bool LinuxSysopClient::pump(short revents) {
    if (!open) return false;
    if (!(revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) return true;
    char buf[16384];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) {
        open = false;
        return false;
    }
    in.append(buf, static_cast<std::size_t>(n));
    return true;
}

// Already buffered frames are parsed before any wait. A negative timeout polls with -1, waiting
// forever; 0 parses once and returns NONE without polling.
SysopTake LinuxSysopClient::wait_message(SysopMessage& message, int timeout_ms) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    for (;;) {
        SysopTake t = sysop_take(in, message);
        if (t != SysopTake::NONE || !open) return t;
        int left = -1;
        if (timeout_ms >= 0) {
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (ms <= 0) return SysopTake::NONE;
            left = static_cast<int>(ms);
        }
        struct pollfd p{fd, POLLIN, 0};
        int r = ::poll(&p, 1, left);
        if (r < 0 && errno != EINTR) return SysopTake::NONE;
        // Once the door has closed, whatever complete frame is still buffered is returned before
        // the client reports it closed.
        if (r > 0 && !pump(p.revents)) return sysop_take(in, message);
    }
}

}  // namespace platform
