// The sysop console's sockets against the real kernel, in a scratch
// directory: taking over a killed door's socket, leaving a live one alone,
// peers of another user, planted directories and sockets, console slots,
// and messages both ways.
#include "platform/linux_sysop.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "platform/testing/fake_clock.h"
#include "platform/testing/temp_dir.h"

namespace platform {
namespace {

using testing::TempDir;

constexpr uid_t NOBODY = 65534;

// Runs the endpoint's side (poll, pump) until `done` holds or 5 s pass.
bool serve_until(LinuxSysopEndpoint& ep, const std::function<bool()>& done) {
    for (int i = 0; i < 500; ++i) {
        if (done()) return true;
        struct pollfd fds[LinuxSysopEndpoint::MAX_FDS];
        int n = ep.poll_fds(fds);
        ::poll(fds, static_cast<nfds_t>(n), 10);
        ep.pump(fds, n);
    }
    return false;
}

// A socket file that nothing accepts on: what a killed door leaves.
void leave_stale_socket(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    ASSERT_EQ(0, ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
    ::close(fd);
}

TEST(LinuxSysop, TakesOverAKilledDoorsSocketButNotARunningOne) {
    TempDir dir("glombery-sysop");
    const std::string path = dir.slash() + "node-3";
    leave_stale_socket(path);
    std::string problem;
    LinuxSysopEndpoint first;
    ASSERT_TRUE(first.open(path, problem)) << problem;

    LinuxSysopEndpoint second;
    EXPECT_FALSE(second.open(path, problem));
    EXPECT_EQ(path + " is held by a door that is still running on this node", problem);

    struct stat st;
    ASSERT_EQ(0, ::stat(path.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
    first.close();
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(LinuxSysop, MessagesGoBothWaysAndAnEndIsTold) {
    TempDir dir("glombery-sysop");
    const std::string path = dir.slash() + "node-1";
    std::string problem;
    LinuxSysopEndpoint ep;
    ASSERT_TRUE(ep.open(path, problem)) << problem;
    LinuxSysopClient client;
    ASSERT_TRUE(client.connect(path, problem)) << problem;
    ASSERT_TRUE(client.send(sysop_frame(SysopType::HELLO, "\x02")));

    SysopIncoming in;
    ASSERT_TRUE(serve_until(ep, [&] { return ep.take(in); }));
    EXPECT_EQ(SysopType::HELLO, in.message.type);
    ep.send(in.peer, sysop_frame(SysopType::ATTACHED, "\x01"));
    SysopMessage m;
    ASSERT_EQ(SysopTake::MESSAGE, client.wait_message(m, 2000));
    EXPECT_EQ(SysopType::ATTACHED, m.type);

    ep.close();
    ASSERT_EQ(SysopTake::MESSAGE, client.wait_message(m, 2000));
    SysopBye reason;
    std::string text;
    ASSERT_TRUE(decode_bye(m.payload, reason, text));
    EXPECT_EQ(SysopBye::ENDED, reason);
}

TEST(LinuxSysop, FindsTheSocketsOfOneModuleDirectory) {
    std::string problem;
    const std::string dir = sysop_socket_dir(::geteuid());
    ASSERT_TRUE(sysop_private_dir(dir, problem)) << problem;
    TempDir module("glombery-module");
    TempDir other("glombery-module");
    LinuxSysopEndpoint a, b, c;
    ASSERT_TRUE(a.open(dir + "/" + sysop_socket_name(module.slash(), 12), problem)) << problem;
    ASSERT_TRUE(b.open(dir + "/" + sysop_socket_name(module.slash(), 2), problem)) << problem;
    ASSERT_TRUE(c.open(dir + "/" + sysop_socket_name(other.slash(), 2), problem)) << problem;
    std::vector<SysopSocket> found = sysop_find_sockets(module.slash());
    ASSERT_EQ(2u, found.size());
    EXPECT_EQ(2, found[0].node);
    EXPECT_EQ(b.path, found[0].path);
    EXPECT_EQ(12, found[1].node);
}

// A directory others can reach is not used for sockets.
TEST(LinuxSysop, RefusesADirectoryOthersCanReach) {
    TempDir dir("glombery-sysop");
    ::chmod(dir.path().c_str(), 0755);
    std::string problem;
    EXPECT_FALSE(sysop_private_dir(dir.path().string(), problem));
    EXPECT_NE(std::string::npos, problem.find("is not a directory that only this user"));
    ::chmod(dir.path().c_str(), 0700);
    EXPECT_TRUE(sysop_private_dir(dir.path().string(), problem));
}

// Another user is refused twice over: the socket's directory keeps it out,
// and where it does reach the socket, its credentials are checked.
// The socket directories of other users are told apart from this user's
// own and from look-alikes: a name that is not a uid, a directory owned by
// someone else than its name says, a file.
TEST(LinuxSysop, FindsTheOtherUsersWithSocketDirectories) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give directories to other users";
    TempDir base("glombery-users");
    auto make = [&](const std::string& name, uid_t owner, bool directory = true) {
        const std::string path = base.slash() + name;
        if (directory) ASSERT_EQ(0, ::mkdir(path.c_str(), 0700));
        else testing::write_file(path, "");
        ASSERT_EQ(0, ::chown(path.c_str(), owner, owner));
    };
    make("glombery-" + std::to_string(NOBODY), NOBODY);
    make("glombery-1234", 1234);
    make("glombery-0", 0);                      // this user's own
    make("glombery-4321", 0);                   // not owned by uid 4321
    make("glombery-77", 77, false);             // a file
    make("glombery-x", NOBODY);
    make("other-99", 99);
    EXPECT_EQ((std::vector<uid_t>{1234, NOBODY}), sysop_other_users(base.path().string()));
    EXPECT_TRUE(sysop_other_users(base.slash() + "missing").empty());
}

// A door that is held up (stopped, or busy elsewhere) stops accepting once
// its queue is full; a console then hears that it is busy instead of
// waiting for it without end.
TEST(LinuxSysop, AConsoleIsNotHeldByADoorThatTakesNoConnection) {
    ::alarm(60);    // the old plain connect never came back: end the run
    TempDir dir("glombery-sysop");
    const std::string path = dir.slash() + "node-2";
    std::string problem;
    LinuxSysopEndpoint door;
    ASSERT_TRUE(door.open(path, problem)) << problem;
    std::vector<std::unique_ptr<LinuxSysopClient>> queued;
    SysopConnect got = SysopConnect::CONNECTED;
    for (int i = 0; i < 64 && got == SysopConnect::CONNECTED; ++i) {
        queued.push_back(std::make_unique<LinuxSysopClient>());
        got = queued.back()->try_connect(path, problem);
    }
    EXPECT_EQ(SysopConnect::BUSY, got);
    LinuxSysopClient late;
    EXPECT_FALSE(late.connect(path, problem, 50));
    EXPECT_EQ(SysopConnect::BUSY, late.last);
    EXPECT_EQ("the door takes no connection now", problem);

    // Once the door takes its queue, the next console gets in.
    queued.clear();
    ASSERT_TRUE(serve_until(door, [&] {
        SysopIncoming in;
        while (door.take(in)) {}
        return late.connect(path, problem);
    })) << problem;
    EXPECT_EQ(SysopConnect::CONNECTED, late.last);
    // A socket nothing accepts on is gone, not busy.
    door.close();
    LinuxSysopClient after;
    EXPECT_FALSE(after.connect(path, problem, 50));
    EXPECT_EQ(SysopConnect::GONE, after.last);
    ::alarm(0);
}

TEST(LinuxSysop, AnotherUserCannotConnect) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
    TempDir dir("glombery-sysop");
    const std::string path = dir.slash() + "node-1";
    std::string problem;
    LinuxSysopEndpoint ep;
    ASSERT_TRUE(ep.open(path, problem)) << problem;

    // 0: refused with a BYE; 1: could not even connect; 2: let in.
    auto try_as_nobody = [&] {
        pid_t pid = ::fork();
        if (pid == 0) {
            if (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0) ::_exit(9);
            // A plain connect: glombery-sysop itself would not talk to a
            // door of another user either.
            LinuxSysopClient client;
            client.fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::strcpy(addr.sun_path, path.c_str());
            if (::connect(client.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ::_exit(1);
            client.open = true;
            client.send(sysop_frame(SysopType::HELLO, "\x02"));
            SysopMessage m;
            if (client.wait_message(m, 3000) != SysopTake::MESSAGE) ::_exit(3);
            SysopBye reason;
            std::string text;
            ::_exit(m.type == SysopType::BYE && decode_bye(m.payload, reason, text) &&
                            reason == SysopBye::REFUSED
                        ? 0
                        : 2);
        }
        int status = -1;
        serve_until(ep, [&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };

    EXPECT_EQ(1, try_as_nobody());      // the directory is 0700
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(path.c_str(), 0666);
    EXPECT_EQ(0, try_as_nobody());      // the credentials
    SysopIncoming in;
    EXPECT_FALSE(ep.take(in));          // nothing of it reached the door
}

// What root's console finds: only sockets in a directory whose name, owner
// and mode agree, each a socket of that owner; a user's console looks in
// its own directory only, and not even there when someone else made it.
TEST(LinuxSysop, FindsSocketsOnlyInDirectoriesTrustedAsTheirOwners) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give directories to other users";
    TempDir base("glombery-users");
    TempDir module("glombery-module");
    auto dir = [&](const std::string& name, uid_t owner, mode_t mode = 0700) {
        const std::string path = base.slash() + name;
        EXPECT_EQ(0, ::mkdir(path.c_str(), 0700));
        EXPECT_EQ(0, ::chown(path.c_str(), owner, owner));
        EXPECT_EQ(0, ::chmod(path.c_str(), mode));
        return path + "/";
    };
    auto sock = [&](const std::string& in, int node, uid_t owner) {
        const std::string path = in + sysop_socket_name(module.slash(), node);
        leave_stale_socket(path);
        EXPECT_EQ(0, ::lchown(path.c_str(), owner, owner));
        return path;
    };
    const std::string good = sock(dir("glombery-1234", 1234), 1, 1234);
    sock(dir("glombery-4321", 0), 2, 0);                  // named for another user
    sock(dir("glombery-1235", 1235, 0755), 3, 1235);      // open to all
    const std::string mixed = dir("glombery-1236", 1236);
    sock(mixed, 4, 0);                                    // not its owner's socket
    std::filesystem::create_symlink(good, mixed + sysop_socket_name(module.slash(), 5));
    std::filesystem::create_directory_symlink(base.slash() + "glombery-1234", base.slash() + "glombery-1237");
    dir("glombery-1238", 0);                              // made before its user did

    auto nodes = [&](uid_t as) {
        std::vector<std::pair<int, uid_t>> out;
        for (const SysopSocket& s : sysop_find_sockets(module.slash(), {base.path().string(), as}))
            out.emplace_back(s.node, s.owner);
        return out;
    };
    EXPECT_EQ((std::vector<std::pair<int, uid_t>>{{1, 1234}}), nodes(0));
    EXPECT_EQ((std::vector<std::pair<int, uid_t>>{{1, 1234}}), nodes(1234));
    EXPECT_TRUE(nodes(1236).empty());
    EXPECT_TRUE(nodes(1238).empty());
    EXPECT_EQ(good, sysop_find_sockets(module.slash(), {base.path().string(), 0}).front().path);
}

// The console talks only to a door of the user it means: a peer of any
// other user (here this test, standing in for a planted socket's owner) is
// refused before a byte is read from it.
TEST(LinuxSysop, AConsoleTalksOnlyToAPeerOfTheUserItMeans) {
    TempDir dir("glombery-sysop");
    const std::string path = dir.slash() + "node-1";
    std::string problem;
    LinuxSysopEndpoint planted;
    ASSERT_TRUE(planted.open(path, problem)) << problem;
    const uid_t meant = ::geteuid() + 1;
    LinuxSysopClient client;
    EXPECT_EQ(SysopConnect::FAILED, client.try_connect(path, problem, meant));
    EXPECT_EQ(path + " does not belong to a door of uid " + std::to_string(meant), problem);
    EXPECT_FALSE(client.open);
    EXPECT_FALSE(client.connect(path, problem, 50, meant));
    EXPECT_EQ(SysopConnect::CONNECTED, client.try_connect(path, problem, ::geteuid()));
}

// A connection that is not a console yet (no HELLO) takes no console slot:
// any number of idle ones leave the sysop room, the newest pushing the
// oldest out, and each is let go once HELLO_MS have passed without one.
TEST(LinuxSysop, IdleConnectionsTakeNoConsoleSlot) {
    TempDir dir("glombery-sysop");
    const std::string path = dir.slash() + "node-1";
    std::string problem;
    testing::FakeClock clock;
    LinuxSysopEndpoint ep;
    ep.clock = &clock;
    ASSERT_TRUE(ep.open(path, problem)) << problem;
    const std::size_t idle_count = LinuxSysopEndpoint::MAX_CONNECTIONS + LinuxSysopEndpoint::MAX_PENDING;
    std::vector<std::unique_ptr<LinuxSysopClient>> idle;
    for (std::size_t i = 0; i < idle_count; ++i) {
        idle.push_back(std::make_unique<LinuxSysopClient>());
        ASSERT_TRUE(idle.back()->connect(path, problem, 2000)) << problem;
        ASSERT_TRUE(serve_until(ep, [&] { return ep.next_peer == static_cast<int>(i) + 2; }));   // accepted
        EXPECT_EQ(std::min(i + 1, LinuxSysopEndpoint::MAX_PENDING), ep.connections.size());
    }
    // The first ones were pushed out, told the door was busy.
    SysopMessage m;
    ASSERT_EQ(SysopTake::MESSAGE, idle.front()->wait_message(m, 2000));
    SysopBye reason;
    std::string text;
    ASSERT_TRUE(decode_bye(m.payload, reason, text));
    EXPECT_EQ(SysopBye::BUSY, reason);

    // The sysop gets in all the same.
    LinuxSysopClient sysop;
    ASSERT_TRUE(sysop.connect(path, problem, 2000)) << problem;
    ASSERT_TRUE(sysop.send(sysop_frame(SysopType::HELLO, "\x02")));
    SysopIncoming in;
    ASSERT_TRUE(serve_until(ep, [&] { return ep.take(in); }));
    EXPECT_EQ(SysopType::HELLO, in.message.type);
    EXPECT_FALSE(in.gone);

    // Past the deadline the idle ones go; the console stays.
    clock.advance(LinuxSysopEndpoint::HELLO_MS);
    ASSERT_TRUE(serve_until(ep, [&] { return ep.connections.size() == 1; }));
    EXPECT_TRUE(ep.connections.front().proven);
    ASSERT_EQ(SysopTake::MESSAGE, idle.back()->wait_message(m, 2000));
    ASSERT_TRUE(decode_bye(m.payload, reason, text));
    EXPECT_EQ("No sysop console's hello came in time.", text);
    EXPECT_FALSE(ep.take(in));          // nothing of them reached the door
}

// A first frame that is not a HELLO is no console's: refused, never passed
// on to the door.
TEST(LinuxSysop, AConnectionMustOpenWithAHello) {
    TempDir dir("glombery-sysop");
    const std::string path = dir.slash() + "node-1";
    std::string problem;
    LinuxSysopEndpoint ep;
    ASSERT_TRUE(ep.open(path, problem)) << problem;
    LinuxSysopClient client;
    ASSERT_TRUE(client.connect(path, problem)) << problem;
    ASSERT_TRUE(client.send(sysop_frame(SysopType::KEYS, "x")));
    SysopMessage m;
    ASSERT_TRUE(serve_until(ep, [&] { return ep.next_peer == 2 && ep.connections.empty(); }));
    ASSERT_EQ(SysopTake::MESSAGE, client.wait_message(m, 2000));
    SysopBye reason;
    std::string text;
    ASSERT_TRUE(decode_bye(m.payload, reason, text));
    EXPECT_EQ(SysopBye::BROKEN, reason);
    SysopIncoming in;
    EXPECT_FALSE(ep.take(in));
}

// The door's own user can hold every slot but one with consoles that said
// hello and then wait: the last is root's.
TEST(LinuxSysop, TheLastConsoleSlotIsRoots) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a door as another user";
    TempDir dir("glombery-sysop");
    ASSERT_EQ(0, ::chown(dir.path().c_str(), NOBODY, NOBODY));
    const std::string path = dir.slash() + "node-1";
    int ready[2];
    ASSERT_EQ(0, ::pipe(ready));
    pid_t pid = ::fork();
    if (pid == 0) {
        // The door, as nobody; its own user fills the slots it may.
        if (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0) ::_exit(9);
        std::string why;
        LinuxSysopEndpoint door;
        if (!door.open(path, why)) ::_exit(8);
        std::vector<std::unique_ptr<LinuxSysopClient>> own;
        std::size_t hellos = 0;
        for (std::size_t i = 0; i < LinuxSysopEndpoint::MAX_CONNECTIONS - 1; ++i) {
            own.push_back(std::make_unique<LinuxSysopClient>());
            if (!own.back()->connect(path, why, 2000)) ::_exit(7);
            own.back()->send(sysop_frame(SysopType::HELLO, "\x01"));
            serve_until(door, [&] {
                SysopIncoming in;
                while (door.take(in)) ++hellos;
                return hellos == i + 1;
            });
        }
        if (hellos != LinuxSysopEndpoint::MAX_CONNECTIONS - 1) ::_exit(6);
        // One more of its own is told the door is busy.
        LinuxSysopClient extra;
        if (!extra.connect(path, why, 2000)) ::_exit(7);
        extra.send(sysop_frame(SysopType::HELLO, "\x01"));
        serve_until(door, [&] {
            struct pollfd p{extra.fd, POLLIN, 0};
            return ::poll(&p, 1, 0) == 1;
        });
        SysopMessage m;
        SysopBye reason;
        std::string text;
        if (extra.wait_message(m, 2000) != SysopTake::MESSAGE || !decode_bye(m.payload, reason, text) ||
            reason != SysopBye::BUSY)
            ::_exit(6);
        if (::write(ready[1], "r", 1) != 1) ::_exit(5);
        // root's console still gets in.
        const bool root_in = serve_until(door, [&] {
            SysopIncoming in;
            while (door.take(in)) ++hellos;
            return hellos == LinuxSysopEndpoint::MAX_CONNECTIONS;
        });
        ::_exit(root_in ? 0 : 4);
    }
    ::close(ready[1]);
    char b = 0;
    ASSERT_EQ(1, ::read(ready[0], &b, 1));
    ::close(ready[0]);
    LinuxSysopClient root;
    std::string problem;
    ASSERT_TRUE(root.connect(path, problem, 2000, NOBODY)) << problem;
    ASSERT_TRUE(root.send(sysop_frame(SysopType::HELLO, "\x01")));
    int status = -1;
    ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
}

}  // namespace
}  // namespace platform
