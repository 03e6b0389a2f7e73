// The sysop console's sockets against the real kernel, in a scratch
// directory: taking over a killed door's socket, leaving a live one alone,
// peers of another user, and messages both ways.
#include "platform/linux_sysop.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "platform/testing/temp_dir.h"

namespace platform {
namespace {

using testing::TempDir;

constexpr uid_t NOBODY = 65534;

// Runs the endpoint's side (poll, pump) until `done` holds or 5 s pass.
bool serve_until(LinuxSysopEndpoint& ep, const std::function<bool()>& done) {
    for (int i = 0; i < 500; ++i) {
        if (done()) return true;
        struct pollfd fds[1 + LinuxSysopEndpoint::MAX_CONNECTIONS];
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

}  // namespace
}  // namespace platform
