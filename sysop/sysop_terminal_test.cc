// glombery-sysop against the real door: a remote caller on pipes, the
// sysop in tmux panes. One call, start to end: the listing, attaching,
// the status row, a second sysop refused, another user kept out, F7/F8,
// the chat both ways, detaching while the caller plays on, and the eject.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "comm/testing/remote_door.h"
#include "platform/linux_sysop.h"
#include "platform/testing/polling.h"
#include "platform/testing/shell.h"
#include "platform/testing/tmux_pane.h"

namespace sysop {
namespace {

using platform::testing::TmuxPane;
using platform::testing::wait_until;
using std::chrono::milliseconds;

// The door on a caller's line of pipes, driven step by step.
struct LiveDoor {
    std::unique_ptr<comm::testing::RemoteDoor> own;
    comm::testing::RemoteDoor& install;
    pid_t pid = -1;
    int in_fd = -1, out_fd = -1;
    std::string received;

    LiveDoor() : own(std::make_unique<comm::testing::RemoteDoor>("")), install(*own) {
        std::error_code ec;
        std::filesystem::copy_file(platform::testing::built_program("glombery-sysop"),
                                   install.prog / "glombery-sysop", ec);
    }
    // Another node's door of the same installation.
    explicit LiveDoor(LiveDoor& beside) : install(beside.install) {}
    LiveDoor(const LiveDoor&) = delete;
    ~LiveDoor() {
        // The caller hangs up, so the door ends as on a lost carrier and
        // removes its socket; killed, it would leave the socket behind.
        if (in_fd >= 0) ::close(in_fd);
        if (pid > 0 && !wait_until([&] { return ::waitpid(pid, nullptr, WNOHANG) != 0; }, milliseconds(5000))) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (out_fd >= 0) ::close(out_fd);
    }

    // Runs `glombery node` (node 1's files are there; others get a copy).
    bool start(int node = 1) {
        if (node != 1) {
            const std::string n = std::to_string(node);
            std::filesystem::copy_file(install.host / "INFO.1", install.host / ("INFO." + n),
                                       std::filesystem::copy_options::overwrite_existing);
            std::filesystem::copy_file(install.host / "NODE1.DAT", install.host / ("NODE" + n + ".DAT"),
                                       std::filesystem::copy_options::overwrite_existing);
        }
        int in_pipe[2], out_pipe[2];
        if (::pipe(in_pipe) != 0 || ::pipe(out_pipe) != 0) return false;
        pid = ::fork();
        if (pid == 0) {
            ::dup2(in_pipe[0], 0);
            ::dup2(out_pipe[1], 1);
            ::close(in_pipe[1]);
            ::close(out_pipe[0]);
            if (::chdir(install.prog.c_str()) != 0) ::_exit(127);
            std::string exe = (install.prog / "glombery").string();
            std::string arg = std::to_string(node);
            ::execl(exe.c_str(), exe.c_str(), arg.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in_pipe[0]);
        ::close(out_pipe[1]);
        in_fd = in_pipe[1];
        out_fd = out_pipe[0];
        ::signal(SIGPIPE, SIG_IGN);
        return pid > 0;
    }
    void type(const std::string& bytes) {
        if (::write(in_fd, bytes.data(), bytes.size()) < 0) {}
    }
    // Reads what the caller receives until `text` has come after `from`.
    bool caller_sees(const std::string& text, std::size_t from = 0, int timeout_ms = 10000) {
        const auto end = std::chrono::steady_clock::now() + milliseconds(timeout_ms);
        while (received.find(text, from) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end) return false;
            struct pollfd p{out_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) {
                char buf[8192];
                ssize_t n = ::read(out_fd, buf, sizeof buf);
                if (n <= 0) return received.find(text, from) != std::string::npos;
                received.append(buf, static_cast<std::size_t>(n));
            }
        }
        return true;
    }
    bool running() { return ::waitpid(pid, nullptr, WNOHANG) == 0; }
    // The listing, given up after `seconds` (a console that waits for a
    // held-up door without end would never answer).
    std::string sysop_within(int seconds) {
        return platform::testing::run_output("cd " + platform::testing::shell_quoted(install.prog.string()) +
                                             " && timeout " + std::to_string(seconds) + " ./glombery-sysop 2>&1");
    }
    std::string sysop(const std::string& args = "") {
        return platform::testing::run_output("cd " + platform::testing::shell_quoted(install.prog.string()) +
                                             " && ./glombery-sysop " + args + " 2>&1");
    }
};

bool pane_shows(TmuxPane& pane, const std::string& text, int timeout_ms = 10000) {
    return wait_until([&] { return pane.screen().find(text) != std::string::npos; }, milliseconds(timeout_ms));
}

std::string status_row(TmuxPane& pane) {
    std::string s = pane.screen();
    std::size_t at = 0;
    for (int row = 1; row < 25 && at != std::string::npos; ++row) {
        at = s.find('\n', at);
        if (at != std::string::npos) ++at;
    }
    return at == std::string::npos ? "" : s.substr(at, s.find('\n', at) - at);
}

bool status_time_starts(TmuxPane& pane, const std::string& minutes) {
    return wait_until([&] {
        std::string r = status_row(pane);
        return r.size() >= 75 && r.compare(73, minutes.size(), minutes) == 0;
    }, milliseconds(5000));
}

// Connects as user nobody to the door's socket: 0 connected, else errno.
int connect_as_nobody(const std::string& path) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(250);
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, path.c_str());
        ::_exit(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 ? 0 : errno);
    }
    int status = -1;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SysopTerminal, WatchesChatsAndEjectsARemoteCall) {
    if (!platform::testing::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    LiveDoor door;
    const std::filesystem::path root = door.install.root;
    EXPECT_EQ("No door is running in " + door.install.prog.string() + "/.\n", door.sysop());
    ASSERT_TRUE(door.start());
    ASSERT_TRUE(door.caller_sees("MoRE")) << door.received;

    // The listing, before anyone watches.
    std::string listing = door.sysop();
    EXPECT_NE(std::string::npos, listing.find("   1  BRAM BRAMBLE")) << listing;
    EXPECT_NE(std::string::npos, listing.find("remote")) << listing;

    // Attached: the caller's screen and the status row, as drawn locally.
    std::filesystem::create_directories(root / "pane1");
    TmuxPane pane(root / "pane1");
    ASSERT_TRUE(pane.start(door.install.prog, "./glombery-sysop 1"));
    ASSERT_TRUE(pane_shows(pane, "MoRE")) << pane.screen();
    EXPECT_NE(std::string::npos, status_row(pane).find("BRAM BRAMBLE")) << pane.screen();
    EXPECT_NE(std::string::npos, status_row(pane).find("The Forest Glombery v2.00 - Node 1"));
    EXPECT_NE(std::string::npos, door.sysop().find("attached"));

    // A second sysop on the node is told it is taken.
    {
        std::filesystem::create_directories(root / "pane2");
        TmuxPane second(root / "pane2");
        ASSERT_TRUE(second.start(door.install.prog, "./glombery-sysop 1"));
        EXPECT_TRUE(pane_shows(second, "Another sysop is already attached to node 1.")) << second.screen();
    }

    // Another user cannot reach the socket.
    std::vector<platform::SysopSocket> sockets = platform::sysop_find_sockets(door.install.prog.string() + "/");
    ASSERT_EQ(1u, sockets.size());
    if (::geteuid() == 0) {
        EXPECT_EQ(EACCES, connect_as_nobody(sockets[0].path));
    }

    // F7 and F8: five minutes more, then ten less.
    EXPECT_TRUE(status_time_starts(pane, "59:"));
    pane.keys("F7");
    EXPECT_TRUE(status_time_starts(pane, "64:")) << status_row(pane);
    pane.keys("F8");
    pane.keys("F8");
    EXPECT_TRUE(status_time_starts(pane, "54:")) << status_row(pane);

    // F2: the chat on both screens; each side's text reaches the other.
    std::size_t mark = door.received.size();
    pane.keys("F2");
    ASSERT_TRUE(door.caller_sees("The SYSOP wants to chat with you.", mark));
    EXPECT_TRUE(pane_shows(pane, "The SYSOP wants to chat with you."));
    pane.type("hello wanderer");
    EXPECT_TRUE(door.caller_sees("hello wanderer", mark));
    door.type("hi sysop");
    EXPECT_TRUE(pane_shows(pane, "hi sysop")) << pane.screen();
    mark = door.received.size();
    pane.keys("Escape");
    // The chat's end hands the waiting pause its key: the signpost follows.
    ASSERT_TRUE(door.caller_sees("Your choice", mark)) << door.received.substr(mark);

    // Detached: the call goes on without the sysop.
    pane.keys("C-]");
    EXPECT_TRUE(pane_shows(pane, "detached from node 1; the call goes on.")) << pane.screen();
    mark = door.received.size();
    door.type("C");
    EXPECT_TRUE(door.caller_sees("Your choice", mark));
    EXPECT_TRUE(door.running());
    EXPECT_EQ(std::string::npos, door.sysop().find("attached"));

    // Attached again, F10: the caller gets the farewell, nothing is
    // written back, and the console says the door has ended, its last
    // screen still in view.
    std::filesystem::create_directories(root / "pane3");
    TmuxPane third(root / "pane3");
    ASSERT_TRUE(third.start(door.install.prog, "./glombery-sysop 1"));
    ASSERT_TRUE(pane_shows(third, "BRAM BRAMBLE")) << third.screen();
    mark = door.received.size();
    third.keys("F10");
    EXPECT_TRUE(door.caller_sees("The SYSOP has terminated the game and is returning you to the BBS!", mark));
    EXPECT_TRUE(wait_until([&] { return !door.running(); }, milliseconds(10000)));
    EXPECT_TRUE(pane_shows(third, "node 1's door has ended.")) << third.screen();
    // The door's last screen stays above that line once the terminal is
    // given back, the farewell with it; the status row, its count-down
    // stopped, does not.
    EXPECT_NE(std::string::npos, third.screen().find("The SYSOP has terminated the game")) << third.screen();
    EXPECT_EQ(std::string::npos, third.screen().find("Node 1 ")) << third.screen();
    EXPECT_EQ(door.install.drop, door.install.drop_now());
    EXPECT_FALSE(std::filesystem::exists(sockets[0].path));
}

// A terminal too small for the screen gets the size notice instead of a
// garbled screen, until it is made larger; Ctrl-] still detaches, and the
// notice says so. A node
// without a door is said to be one; the listing shows every live node.
TEST(SysopTerminal, ATooSmallTerminalGetsANoticeAndAnEmptyNodeIsSaid) {
    if (!platform::testing::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    LiveDoor door;
    const std::filesystem::path root = door.install.root;
    ASSERT_TRUE(door.start());
    ASSERT_TRUE(door.caller_sees("MoRE")) << door.received;
    LiveDoor node7(door);
    ASSERT_TRUE(node7.start(7));
    ASSERT_TRUE(node7.caller_sees("MoRE")) << node7.received;
    std::string listing = door.sysop();
    EXPECT_NE(std::string::npos, listing.find("   1  BRAM BRAMBLE")) << listing;
    EXPECT_NE(std::string::npos, listing.find("   7  BRAM BRAMBLE")) << listing;

    std::filesystem::create_directories(root / "small");
    TmuxPane pane(root / "small");
    ASSERT_TRUE(pane.start(door.install.prog, "./glombery-sysop 1", {}, 70, 20));
    ASSERT_TRUE(pane_shows(pane, "Terminal too small: 70x20.")) << pane.screen();
    // The notice says how to leave, for a sysop who cannot make room.
    EXPECT_TRUE(pane_shows(pane, "Ctrl-] detaches; the call goes on.")) << pane.screen();
    EXPECT_EQ(std::string::npos, pane.screen().find("MoRE"));
    pane.resize(80, 25);
    EXPECT_TRUE(pane_shows(pane, "MoRE")) << pane.screen();
    EXPECT_NE(std::string::npos, status_row(pane).find("BRAM BRAMBLE"));
    pane.resize(60, 10);
    EXPECT_TRUE(pane_shows(pane, "Terminal too small: 60x10.")) << pane.screen();
    EXPECT_TRUE(pane_shows(pane, "Ctrl-] detaches; the call goes on.")) << pane.screen();
    pane.keys("C-]");
    EXPECT_TRUE(pane_shows(pane, "detached from node 1")) << pane.screen();
    EXPECT_TRUE(door.running());

    std::filesystem::create_directories(root / "empty");
    TmuxPane empty(root / "empty");
    ASSERT_TRUE(empty.start(door.install.prog, "./glombery-sysop 5"));
    EXPECT_TRUE(pane_shows(empty, "no door is running on node 5")) << empty.screen();
}

// At 80x24 the door's window is shown whole and its status row is the
// terminal's title, until the terminal has 25 rows again; at 70x20 Ctrl-C,
// which the notice names, detaches and the call goes on.
TEST(SysopTerminal, At80x24TheViewIsWholeAndCtrlCAtTheNoticeDetaches) {
    if (!platform::testing::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    LiveDoor door;
    const std::filesystem::path root = door.install.root;
    ASSERT_TRUE(door.start());
    ASSERT_TRUE(door.caller_sees("MoRE")) << door.received;

    std::filesystem::create_directories(root / "short");
    TmuxPane pane(root / "short");
    // The terminal's own title, to be given back.
    ASSERT_TRUE(pane.start(door.install.prog, "printf '\\033]2;own title\\007'; ./glombery-sysop 1", {}, 80, 24));
    const std::string own_title = "own title\n";
    const std::string status = "BRAM BRAMBLE  The Forest Glombery v2.00 - Node 1  ";
    ASSERT_TRUE(wait_until([&] { return pane.format("#{pane_title}").find(status) == 0; }, milliseconds(10000)))
        << pane.format("#{pane_title}") << pane.screen();
    ASSERT_TRUE(pane_shows(pane, "<MoRE>")) << pane.screen();
    const std::string short_view = pane.screen();
    EXPECT_NE(std::string::npos, short_view.find("HOW LONG CAN YOU HOLD IT")) << short_view;
    EXPECT_EQ(std::string::npos, short_view.find("BRAM BRAMBLE")) << short_view;

    pane.resize(80, 25);
    EXPECT_TRUE(wait_until([&] { return status_row(pane).find("BRAM BRAMBLE") == 0; }, milliseconds(5000)))
        << pane.screen();
    EXPECT_EQ(short_view.substr(0, short_view.rfind("<MoRE>")), pane.screen().substr(0, short_view.rfind("<MoRE>")));
    EXPECT_TRUE(wait_until([&] { return pane.format("#{pane_title}") == own_title; }, milliseconds(5000)));

    pane.resize(70, 20);
    ASSERT_TRUE(pane_shows(pane, "Terminal too small: 70x20.")) << pane.screen();
    EXPECT_TRUE(pane_shows(pane, "Ctrl-C or Ctrl-] detaches; the call goes on.")) << pane.screen();
    pane.keys("C-c");
    EXPECT_TRUE(pane_shows(pane, "detached from node 1")) << pane.screen();
    EXPECT_TRUE(door.running());
    EXPECT_EQ(own_title, pane.format("#{pane_title}"));
}

// A terminal without an alternate screen (the Linux console; tmux told to
// ignore it stands in) keeps what was drawn when it is given back: the
// console leaves it clean, its word at the top, whether the sysop detaches
// or the door ends with its last screen kept.
TEST(SysopTerminal, ATerminalWithoutAnAlternateScreenIsLeftClean) {
    if (!platform::testing::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    LiveDoor door;
    const std::filesystem::path root = door.install.root;
    ASSERT_TRUE(door.start());
    ASSERT_TRUE(door.caller_sees("MoRE")) << door.received;
    const std::string plain_terminal = "tmux set-window-option alternate-screen off; TERM=linux ";

    std::filesystem::create_directories(root / "detach");
    TmuxPane pane(root / "detach");
    ASSERT_TRUE(pane.start(door.install.prog, plain_terminal + "./glombery-sysop 1"));
    ASSERT_TRUE(pane_shows(pane, "MoRE")) << pane.screen();
    pane.keys("C-]");
    ASSERT_TRUE(pane_shows(pane, "detached from node 1; the call goes on.")) << pane.screen();
    std::string screen = pane.screen();
    EXPECT_EQ(0u, screen.find("glombery-sysop: detached from node 1")) << screen;
    EXPECT_EQ(std::string::npos, screen.find("MoRE")) << screen;
    EXPECT_EQ(std::string::npos, screen.find("Node 1 ")) << screen;

    std::filesystem::create_directories(root / "ended");
    TmuxPane ended(root / "ended");
    ASSERT_TRUE(ended.start(door.install.prog, plain_terminal + "./glombery-sysop 1"));
    ASSERT_TRUE(pane_shows(ended, "MoRE")) << ended.screen();
    ended.keys("F10");
    ASSERT_TRUE(pane_shows(ended, "node 1's door has ended.")) << ended.screen();
    screen = ended.screen();
    // The door's last rows once, from the top, then the word.
    auto count = [&](const std::string& text) {
        std::size_t n = 0;
        for (std::size_t at = screen.find(text); at != std::string::npos; at = screen.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(1u, count("HOW LONG CAN YOU HOLD IT")) << screen;
    EXPECT_EQ(0u, count("Node 1 ")) << screen;
    EXPECT_LT(screen.find("The SYSOP has terminated the game"), screen.find("node 1's door has ended.")) << screen;
}

// A door that is stopped, with more consoles queued at its socket than it
// takes, does not hold the listing up: it is said not to answer, and the
// other nodes are listed as ever.
TEST(SysopTerminal, AHeldUpDoorDoesNotHoldTheListing) {
    LiveDoor door;
    ASSERT_TRUE(door.start());
    ASSERT_TRUE(door.caller_sees("MoRE")) << door.received;
    LiveDoor node7(door);
    ASSERT_TRUE(node7.start(7));
    ASSERT_TRUE(node7.caller_sees("MoRE")) << node7.received;

    std::string path;
    for (const platform::SysopSocket& s : platform::sysop_find_sockets(door.install.prog.string() + "/"))
        if (s.node == 1) path = s.path;
    ASSERT_FALSE(path.empty());
    ASSERT_EQ(0, ::kill(door.pid, SIGSTOP));
    std::vector<std::unique_ptr<platform::LinuxSysopClient>> queued;
    std::string problem;
    platform::SysopConnect got = platform::SysopConnect::CONNECTED;
    for (int i = 0; i < 64 && got == platform::SysopConnect::CONNECTED; ++i) {
        queued.push_back(std::make_unique<platform::LinuxSysopClient>());
        got = queued.back()->try_connect(path, problem);
    }
    EXPECT_EQ(platform::SysopConnect::BUSY, got);

    const std::string listing = door.sysop_within(30);
    ::kill(door.pid, SIGCONT);
    EXPECT_NE(std::string::npos, listing.find("   1  (the door did not answer)")) << listing;
    EXPECT_NE(std::string::npos, listing.find("   7  BRAM BRAMBLE")) << listing;
}

// However the console is left (Ctrl-], or SIGTERM, SIGINT, SIGHUP from
// outside) the terminal is given back as it was: its settings, the
// cursor shown, the alternate screen left; the console says the call goes
// on, and it does.
TEST(SysopTerminal, EveryWayOutGivesTheTerminalBack) {
    if (!platform::testing::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    LiveDoor door;
    const std::filesystem::path root = door.install.root;
    ASSERT_TRUE(door.start());
    ASSERT_TRUE(door.caller_sees("MoRE")) << door.received;
    const struct { std::string name; int signal; } ways[] = {
        {"ctrl-bracket", 0}, {"sigterm", SIGTERM}, {"sigint", SIGINT}, {"sighup", SIGHUP},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        const std::filesystem::path dir = root / way.name;
        std::filesystem::create_directories(dir);
        TmuxPane pane(dir);
        const std::string sysop = platform::testing::shell_quoted((door.install.prog / "glombery-sysop").string());
        ASSERT_TRUE(pane.start(dir, platform::testing::recorded_run(sysop + " 1", "exit.status")));
        auto format = [&](const std::string& f) {
            std::string v = pane.format(f);
            while (!v.empty() && v.back() == '\n') v.pop_back();
            return v;
        };
        ASSERT_TRUE(pane_shows(pane, "MoRE")) << pane.screen();
        EXPECT_EQ("1", format("#{alternate_on}"));
        if (way.signal == 0) {
            pane.keys("C-]");
        } else {
            const std::string shell = format("#{pane_pid}");
            const std::string pid = platform::testing::run_output("pgrep -P " + shell + " -x glombery-sysop");
            ASSERT_FALSE(pid.empty()) << shell;
            ASSERT_EQ(0, ::kill(std::stoi(pid), way.signal));
        }
        ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(dir / "stty.after"); }, milliseconds(10000)))
            << pane.screen();
        EXPECT_EQ(platform::testing::read_file(dir / "stty.before"), platform::testing::read_file(dir / "stty.after"));
        EXPECT_EQ("0\n", platform::testing::read_file(dir / "exit.status"));
        EXPECT_EQ("0", format("#{alternate_on}"));
        EXPECT_EQ("1", format("#{cursor_flag}"));
        EXPECT_NE(std::string::npos, pane.screen().find("glombery-sysop: detached from node 1; the call goes on."))
            << pane.screen();
        EXPECT_TRUE(door.running());
    }
    // The call went on all along: the caller's key is answered.
    const std::size_t mark = door.received.size();
    door.type("x");
    EXPECT_TRUE(door.caller_sees("Your choice", mark)) << door.received.substr(mark);
}

}  // namespace
}  // namespace sysop
