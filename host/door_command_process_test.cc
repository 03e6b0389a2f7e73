// velmhost door as Linux BBS software runs it: a DOOR32.SYS for each comm
// type, the caller on standard input and output, on an inherited socket,
// or at this terminal.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <csignal>
#include <fstream>
#include <regex>
#include <sstream>

#include "formats/player_record.h"
#include "host/characters.h"
#include "host/demo.h"
#include "host/passwords.h"
#include "platform/linux_files.h"
#include "platform/linux_held_lock.h"
#include "platform/linux_io.h"
#include "platform/linux_process.h"
#include "platform/linux_tcp.h"
#include "platform/testing/ansi_text.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/polling.h"
#include "platform/testing/pty.h"
#include "platform/testing/shell.h"
#include "platform/testing/temp_dir.h"
#include "platform/testing/tmux_pane.h"

namespace host {
namespace {

using platform::testing::read_file;
using platform::testing::without_sequences;

struct DoorRig {
    platform::testing::TempDir scratch{"glombery-door32"};
    std::string dir = scratch.path().string() + "/bbs";
    Installation inst = installation(dir);
    std::string velmhost = platform::testing::built_program("velmhost");
    std::string drop = scratch.path().string() + "/door32.sys";
    platform::testing::FakeClock clock;

    DoorRig() {
        const int init = platform::spawn_program(velmhost, {"init", dir}, scratch.path().string());
        EXPECT_EQ(0, platform::wait_program(init));
    }
    void write_drop(int comm, int handle, int emulation, const std::string& alias = "Night Owl",
                    int node = 7) {
        std::ofstream(drop) << comm << "\r\n" << handle << "\r\n115200\r\nSome BBS 1.0\r\n12\r\n"
                            << "Anna Berg\r\n" << alias << "\r\n20\r\n45\r\n" << emulation
                            << "\r\n" << node << "\r\n";
    }
    int start(int in_fd, int out_fd, std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"door"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(dir);
        args.push_back(drop);
        return platform::spawn_program(velmhost, args, scratch.path().string(), in_fd, out_fd);
    }
    // Starts velmhost door with the caller's line on standard input and
    // output, as a BBS hands over a serial caller; `caller` is the far end.
    // -1 when the line cannot be made.
    int start_on_line(int& caller, std::vector<std::string> extra = {}) {
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return -1;
        const int pid = start(pair[1], pair[1], std::move(extra));
        ::close(pair[1]);
        caller = pair[0];
        return pid;
    }
};

// The programs velmhost `pid` has started (its door).
std::vector<int> children_of(int pid) {
    const std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid);
    std::istringstream children(read_file(task + "/children"));
    std::vector<int> out;
    for (int child; children >> child;) out.push_back(child);
    return out;
}

// Ends a velmhost that is still running when a test gives up, with the
// door it started, so nothing is left behind.
struct Reaper {
    int pid;
    ~Reaper() {
        if (pid <= 0 || platform::child_status(pid) >= 0) return;
        for (int child : children_of(pid)) ::kill(child, SIGKILL);
        ::kill(pid, SIGKILL);
        platform::wait_program(pid);
    }
};

// The exit status of a started program, once it has ended within 30 s;
// -1 when it has not.
int exit_status(int pid) {
    int status = -1;
    platform::testing::wait_until([&] { return (status = platform::child_status(pid)) >= 0; });
    return status;
}

// Reads from fd until `text` shows (sequences taken out) or about 30 s.
bool read_until(int fd, std::string& got, const std::string& text) {
    for (int i = 0; i < 3000; ++i) {
        if (without_sequences(got).find(text) != std::string::npos) return true;
        if (platform::wait_readable({fd}, 10)[0] && platform::read_some(fd, got) <= 0)
            return without_sequences(got).find(text) != std::string::npos;
    }
    return false;
}

TEST(DoorCommand, StandardInputAndOutputTranslatedToUtf8) {
    DoorRig rig;
    rig.write_drop(1, 0, 1);
    int caller = -1;
    const int pid = rig.start_on_line(caller, {"--utf8"});
    ASSERT_GT(pid, 0);
    Reaper reaper{pid};
    std::string got;
    // A character made for a BBS's caller asks, once, which it is.
    ASSERT_TRUE(read_until(caller, got, "(M)ale or (F)emale? ")) << got;
    ASSERT_EQ(1, ::write(caller, "f", 1));
    ASSERT_TRUE(read_until(caller, got, "HOW LONG CAN YOU HOLD IT")) << got;
    EXPECT_NE(std::string::npos, got.find("\u2588"));              // translated
    EXPECT_EQ(std::string::npos, got.find('\xDB'));
    ::close(caller);                                                // the caller hangs up
    EXPECT_EQ(0, exit_status(pid));

    platform::LinuxFiles files;
    const std::optional<std::uint16_t> record = find_character(files, rig.inst, "night owl");
    ASSERT_TRUE(record.has_value());
    const std::string players = read_file(rig.inst.host_dir + "PLAYER.DAT");
    EXPECT_EQ(5, players[*record * formats::PLAYER_RECORD_SIZE + 162]);     // female
    const std::string info = read_file(rig.inst.host_dir + "INFO.7");
    EXPECT_EQ(0u, info.find(std::to_string(*record) + "\r\n3\r\n"));   // ANSI
    // The sysop's list and the door's status row name the character, not
    // the BBS user's real name.
    EXPECT_NE(std::string::npos, info.find("\r\n45\r\n0\r\nNight\r\nOwl\r\n")) << info;
    EXPECT_TRUE(std::filesystem::exists(rig.inst.host_dir + "NODE7.DAT"));
    EXPECT_NE(std::string::npos, read_file(rig.dir + "/velmhost.log").find("node 7 Night Owl (new): hung up"));
}

// A code page 437 caller on standard input and output gets the door
// itself on the line. When the line hangs up, the terminal's SIGHUP
// reaches velmhost and the door alike. BBS software also often signals the
// door's process alone, not its group: velmhost passes the hang-up or the
// stop on to the door it started. Either way velmhost waits for the door,
// settles and logs the call, and no door plays on.
TEST(DoorCommand, AHangUpOrStopOfTheDoorsOwnLineEndsTheDoorAndIsLogged) {
    const struct {
        const char* what;
        int signal;
        bool door_too;
        const char* logged;
    } cases[] = {
        {"a hang-up of the line", SIGHUP, true, ": hung up, the door ended with status 0"},
        {"a hang-up sent to velmhost alone", SIGHUP, false, ": hung up, the door ended with status 0"},
        {"a stop sent to velmhost alone", SIGTERM, false,
         ": ended by the host's stop, the door ended with status 0"},
    };
    DoorRig rig;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rig.write_drop(1, 0, 1);
        int caller = -1;
        const int pid = rig.start_on_line(caller);
        ASSERT_GT(pid, 0);
        Reaper reaper{pid};
        std::string got;
        if (&c == &cases[0]) {                  // made on the first call: asked once
            ASSERT_TRUE(read_until(caller, got, "(M)ale or (F)emale? ")) << got;
            ASSERT_EQ(1, ::write(caller, "m", 1));
        }
        ASSERT_TRUE(read_until(caller, got, "HOW LONG CAN YOU HOLD IT")) << got;
        EXPECT_NE(std::string::npos, got.find('\xDB'));                 // the door's own bytes
        const std::vector<int> doors = children_of(pid);
        ASSERT_EQ(1u, doors.size());
        const int door = doors[0];
        ::kill(pid, c.signal);
        if (c.door_too) ::kill(door, c.signal);
        EXPECT_EQ(0, exit_status(pid));
        EXPECT_NE(0, ::kill(door, 0)) << "the door plays on";
        ::close(caller);
        // This call's line is the log's last.
        std::string log = read_file(rig.dir + "/velmhost.log");
        while (!log.empty() && log.back() == '\n') log.pop_back();
        const std::string last = log.substr(log.rfind('\n') + 1);
        EXPECT_NE(std::string::npos, last.find("node 7 Night Owl")) << log;
        EXPECT_NE(std::string::npos, last.find(c.logged)) << log;
    }
}

// The same BBS user on a second node while the first still plays: the
// second is refused (the caller told, the sysop given the file and line)
// and nothing is written for its node; the character is free again once
// the first door has ended.
TEST(DoorCommand, ACharacterInPlayOnAnotherNodeIsRefused) {
    DoorRig rig;
    rig.write_drop(1, 0, 1, "Bram", 7);
    int caller = -1;
    const int pid = rig.start_on_line(caller);
    ASSERT_GT(pid, 0);
    Reaper reaper{pid};
    std::string got;
    ASSERT_TRUE(read_until(caller, got, "HOW LONG CAN YOU HOLD IT")) << got;

    rig.write_drop(1, 0, 1, "bram", 8);
    const std::string out = platform::testing::run_output(
        platform::testing::shell_quoted(rig.velmhost) + " door " +
        platform::testing::shell_quoted(rig.dir) + " " + platform::testing::shell_quoted(rig.drop) +
        " 2>&1 </dev/null; echo \"exit $?\"");
    EXPECT_NE(std::string::npos, out.find("\r\nBram is playing on another node just now.\r\n")) << out;
    EXPECT_NE(std::string::npos,
              out.find("node 8: " + rig.drop + ":7: Bram is playing on another node just now"))
        << out;
    EXPECT_NE(std::string::npos, out.find("exit 1")) << out;
    EXPECT_FALSE(std::filesystem::exists(rig.inst.host_dir + "INFO.8"));

    ::close(caller);                                                // the first hangs up
    EXPECT_EQ(0, exit_status(pid));
    int fd = -1;
    std::string error;
    EXPECT_EQ(platform::HoldResult::HELD,
              platform::hold_lock(rig.inst.host_dir + "INPLAY.LCK", 0, fd, error)) << error;
    platform::release_held_lock(fd);
}

// Each character has one owner. velmhost door plays a character of its
// own BBS's callers, and one nobody owns yet (claimed for them now); a new
// one it makes is theirs. One with a password of velmhost serve's callers
// is refused, with the reason in the log and a word to the caller.
TEST(DoorCommand, PlaysOnlyCharactersOfItsOwnBbsCallers) {
    DoorRig rig;
    platform::LinuxFiles files;
    const auto run = [&](const std::string& alias) {
        rig.write_drop(1, 0, 1, alias, 7);
        return platform::testing::run_output(
            platform::testing::shell_quoted(rig.velmhost) + " door " +
            platform::testing::shell_quoted(rig.dir) + " " +
            platform::testing::shell_quoted(rig.drop) + " 2>&1 </dev/null; echo \"exit $?\"");
    };
    // Records 0 (Bram, the demo's) and 5 (the next new one) are in play
    // elsewhere, so the door is refused there, after the owner is settled.
    int fd0 = -1, fd5 = -1;
    std::string error;
    ASSERT_EQ(platform::HoldResult::HELD,
              platform::hold_lock(rig.inst.host_dir + "INPLAY.LCK", 0, fd0, error)) << error;
    ASSERT_EQ(platform::HoldResult::HELD,
              platform::hold_lock(rig.inst.host_dir + "INPLAY.LCK", 5, fd5, error)) << error;
    EXPECT_NE(std::string::npos, run("Bram").find("playing on another node"));
    EXPECT_NE(std::string::npos, run("Night Owl").find("playing on another node"));
    platform::release_held_lock(fd0);
    platform::release_held_lock(fd5);
    auto owners = read_owners(files, password_path(rig.inst));
    ASSERT_EQ(1u, owners.count(0));
    EXPECT_EQ(DOOR_BBS, owners.at(0).bbs);
    ASSERT_EQ(1u, owners.count(5));
    EXPECT_EQ(DOOR_BBS, owners.at(5).bbs);

    ASSERT_TRUE(store_owner(files, rig.clock, password_path(rig.inst), 2,
                            caller_owner(hash_password("axe")), error)) << error;
    const std::string out = run("Tobin Ironfoot");
    EXPECT_NE(std::string::npos,
              out.find("That character is not yours to play here; please tell the sysop.")) << out;
    EXPECT_NE(std::string::npos, out.find(rig.drop + ":7: Tobin Ironfoot belongs to a caller of "
                                          "velmhost serve (it has a password)")) << out;
    EXPECT_NE(std::string::npos, out.find("exit 1")) << out;
    EXPECT_FALSE(std::filesystem::exists(rig.inst.host_dir + "INFO.7"));
    EXPECT_EQ(0u, read_owners(files, password_path(rig.inst)).at(2).bbs.size());
}

// velmhost play keeps off a character in play on a node too (the lock is
// the one velmhost door and serve hold), and writes nothing for its node.
// velmhost play keeps off a character in play on a node too, and off a
// node where a door runs (the locks velmhost door and serve hold), and
// writes nothing for its node then.
TEST(DoorCommand, PlayRefusesACharacterInPlayOrANodeInUse) {
    DoorRig rig;
    const struct { std::uint32_t slot; std::string message; } cases[] = {
        {2, "the character at record 2 is playing on another node"},
        {node_lock_slot(1), "another door runs on node 1 just now"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        int fd = -1;
        std::string error;
        ASSERT_EQ(platform::HoldResult::HELD,
                  platform::hold_lock(rig.inst.host_dir + "INPLAY.LCK", c.slot, fd, error)) << error;
        const std::string out = platform::testing::run_output(
            platform::testing::shell_quoted(rig.velmhost) + " play " +
            platform::testing::shell_quoted(rig.dir) + " 1 2 2>&1 </dev/null; echo \"exit $?\"");
        platform::release_held_lock(fd);
        EXPECT_NE(std::string::npos, out.find(c.message)) << out;
        EXPECT_NE(std::string::npos, out.find("exit 1")) << out;
        EXPECT_FALSE(std::filesystem::exists(rig.inst.host_dir + "INFO.1"));
    }
}

// A second door on a node where one runs (two BBS nodes numbered the same,
// or velmhost serve or play on it) is refused before anything is written.
TEST(DoorCommand, ANodeInUseIsRefused) {
    DoorRig rig;
    int fd = -1;
    std::string error;
    ASSERT_EQ(platform::HoldResult::HELD,
              platform::hold_lock(rig.inst.host_dir + "INPLAY.LCK", node_lock_slot(7), fd, error))
        << error;
    rig.write_drop(1, 0, 1, "Bram", 7);
    const std::string out = platform::testing::run_output(
        platform::testing::shell_quoted(rig.velmhost) + " door " +
        platform::testing::shell_quoted(rig.dir) + " " + platform::testing::shell_quoted(rig.drop) +
        " 2>&1 </dev/null; echo \"exit $?\"");
    platform::release_held_lock(fd);
    EXPECT_NE(std::string::npos, out.find("This node is in use just now; please tell the sysop."))
        << out;
    EXPECT_NE(std::string::npos,
              out.find("node 7: " + rig.drop + ":11: another door runs on node 7 just now"))
        << out;
    EXPECT_NE(std::string::npos, out.find("exit 1")) << out;
    EXPECT_FALSE(std::filesystem::exists(rig.inst.host_dir + "INFO.7"));
}

TEST(DoorCommand, TheBbssTelnetSocketWithCodePage437) {
    DoorRig rig;
    int pair[2];
    ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair));      // inherited
    rig.write_drop(2, pair[1], 1, "Bram");
    const int pid = rig.start(0, 1);
    Reaper reaper{pid};
    ::close(pair[1]);
    std::string got;
    ASSERT_TRUE(read_until(pair[0], got, "HOW LONG CAN YOU HOLD IT")) << got;
    EXPECT_NE(std::string::npos, got.find('\xDB'));                 // as the door sent it
    // Telnet's Enter (CR NUL) and a stray command reach the door as one CR.
    platform::write_fully(pair[0], std::string("\xFF\xF1\r\0", 4));
    ASSERT_TRUE(read_until(pair[0], got, "(C)ontinue into the Forest")) << got;
    // Back to town; typed again while the door has not acted on it (a key
    // that comes as the prompt is drawn may be taken only later).
    int status = -1;
    for (int i = 0; i < 6 && status < 0; ++i) {
        platform::write_fully(pair[0], "r");
        platform::testing::wait_until(
            [&] { return (status = platform::child_status(pid)) >= 0; }, std::chrono::seconds(5));
    }
    EXPECT_EQ(0, status);
    ::close(pair[0]);
    const std::string log = read_file(rig.dir + "/velmhost.log");
    EXPECT_NE(std::string::npos, log.find("node 7 Bram: left through the game, the door ended with status 0"))
        << log;
}

TEST(DoorCommand, LocalAtThisTerminal) {
    if (!platform::testing::have_tmux()) GTEST_SKIP() << "no tmux";
    DoorRig rig;
    rig.write_drop(0, 0, 1, "Gorm", 3);
    platform::testing::TmuxPane pane(rig.scratch.path());
    const std::string q = platform::testing::shell_quoted(rig.velmhost) + " door " +
                          platform::testing::shell_quoted(rig.dir) + " " +
                          platform::testing::shell_quoted(rig.drop);
    ASSERT_TRUE(pane.start(rig.scratch.path(), platform::testing::recorded_run(q, "exit.status")));
    const auto shows = [&](const std::string& text) {
        return platform::testing::wait_until([&] { return pane.screen().find(text) != std::string::npos; });
    };
    // The door draws its own screen, status row and all, on this terminal.
    ASSERT_TRUE(shows("MoRE")) << pane.screen();
    EXPECT_TRUE(shows("Node 3")) << pane.screen();
    pane.keys("Enter");
    ASSERT_TRUE(shows("un back to Town")) << pane.screen();
    ASSERT_TRUE(shows("Your choice")) << pane.screen();
    // Back to town. A key typed while the door still settles its screen may
    // be passed over, so it is typed again until the door has ended.
    const std::string status = rig.scratch.path().string() + "/exit.status";
    bool ended = false;
    for (int i = 0; i < 6 && !ended; ++i) {
        pane.type("r");
        ended = platform::testing::wait_until([&] { return std::filesystem::exists(status); },
                                              std::chrono::seconds(5));
    }
    ASSERT_TRUE(ended) << pane.screen();
    EXPECT_EQ("0\n", read_file(status));
    EXPECT_NE(std::string::npos, read_file(rig.inst.host_dir + "INFO.3").find("\r\n0\r\n0\r\n"));
}

// A module directory without its door: refused with the reason, whether
// the door would have had the line itself or through the relay.
TEST(DoorCommand, ADoorThatCannotRunIsRefused) {
    DoorRig rig;
    std::filesystem::remove(rig.inst.module_dir + "glombery");
    for (const int emulation : {0, 1}) {
        SCOPED_TRACE(emulation);
        rig.write_drop(1, 0, emulation, "Bram");
        const std::string out = platform::testing::run_output(
            platform::testing::shell_quoted(rig.velmhost) + " door " +
            platform::testing::shell_quoted(rig.dir) + " " + platform::testing::shell_quoted(rig.drop) +
            " 2>&1 </dev/null; echo \"exit $?\"");
        EXPECT_NE(std::string::npos, out.find(rig.inst.module_dir + "glombery is not there")) << out;
        EXPECT_NE(std::string::npos, out.find("exit 1")) << out;
    }
}

TEST(DoorCommand, AFaultyDropFileChangesNothing) {
    DoorRig rig;
    const std::string players = read_file(rig.inst.host_dir + "PLAYER.DAT");
    const struct { std::string text, message; } cases[] = {
        {"", ":1: the file ends after 0 lines"},
        {"2\r\n99\r\n0\r\nx\r\n1\r\nA B\r\nOwl\r\n1\r\n10\r\n1\r\n2\r\n", ":2: descriptor 99 is not an open socket"},
        {"2\r\n99\r\n0\r\nx\r\n1\r\nA B\r\nOwl\r\n1\r\n10\r\n1\r\n2\r\n", "door: node 2: /"},
        {"1\r\n0\r\n0\r\nx\r\n1\r\nA B\r\n\x1b[2JOwl\r\n1\r\n10\r\n1\r\n2\r\n", ":7: the alias"},
        {"1\r\n0\r\n0\r\nx\r\n1\r\nA B\r\nOwl\r\n1\r\n10\r\n1\r\n999\r\n", ":11: the node must be"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::ofstream(rig.drop) << c.text;
        const std::string out = platform::testing::run_output(
            platform::testing::shell_quoted(rig.velmhost) + " door " +
            platform::testing::shell_quoted(rig.dir) + " " + platform::testing::shell_quoted(rig.drop) +
            " 2>&1 </dev/null; echo \"exit $?\"");
        EXPECT_NE(std::string::npos, out.find(c.message)) << out;
        EXPECT_NE(std::string::npos, out.find("exit 1")) << out;
        EXPECT_EQ(std::string::npos, out.find('\x1b')) << out;
    }
    const std::string missing = platform::testing::run_output(
        platform::testing::shell_quoted(rig.velmhost) + " door " + platform::testing::shell_quoted(rig.dir) +
        " /nonexistent/door32.sys 2>&1; echo \"exit $?\"");
    EXPECT_NE(std::string::npos, missing.find("cannot read the drop file (there is no such file)"))
        << missing;
    // Each refusal in the log says when it was.
    std::istringstream log(read_file(rig.dir + "/velmhost.log"));
    int lines = 0;
    for (std::string line; std::getline(log, line); ++lines)
        EXPECT_TRUE(std::regex_match(line, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d door: .+)")))
            << line;
    EXPECT_EQ(6, lines);
    EXPECT_EQ(players, read_file(rig.inst.host_dir + "PLAYER.DAT"));
    EXPECT_FALSE(std::filesystem::exists(rig.inst.host_dir + "INFO.2"));
}

// What the drop file names must be a caller's line: comm type 2's handle a
// connected stream socket (not a listening or a datagram one), type 0 a
// terminal. And a drop file is read a short way only. Each is refused up
// front with the reason, nothing changed and no door started.
TEST(DoorCommand, TheLineMustBeACallersAndTheDropFileShort) {
    DoorRig rig;
    std::string error;
    const int listening = platform::tcp_listen("127.0.0.1", 0, error);
    ASSERT_GE(listening, 0) << error;
    const int udp = ::socket(AF_INET, SOCK_DGRAM, 0);                // inherited
    ASSERT_GE(udp, 0);
    const int listening_inherited = ::dup(listening);                 // without close-on-exec
    const auto drop = [](int comm, int handle) {
        return std::to_string(comm) + "\r\n" + std::to_string(handle) +
               "\r\n0\r\nx\r\n1\r\nA B\r\nOwl\r\n1\r\n10\r\n1\r\n2\r\n";
    };
    const struct { std::string text, message; } cases[] = {
        {drop(2, listening_inherited), ":2: descriptor " + std::to_string(listening_inherited) +
                                           " is not connected (a listening socket?)"},
        {drop(2, udp), ":2: descriptor " + std::to_string(udp) +
                           " is a datagram socket, not a caller's connection"},
        {drop(0, 0), ":1: comm type 0 is a local session on this terminal, but standard input "
                     "and output are not a terminal"},
        {drop(1, 0) + std::string(2u << 20, '\n'),
         ": the drop file is " + std::to_string(drop(1, 0).size() + (2u << 20)) +
             " bytes long; a DOOR32.SYS has eleven short lines"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::ofstream(rig.drop, std::ios::binary) << c.text;
        const std::string out = platform::testing::run_output(
            platform::testing::shell_quoted(rig.velmhost) + " door " +
            platform::testing::shell_quoted(rig.dir) + " " + platform::testing::shell_quoted(rig.drop) +
            " 2>&1 </dev/null; echo \"exit $?\"");
        EXPECT_NE(std::string::npos, out.find(c.message)) << out;
        EXPECT_NE(std::string::npos, out.find("exit 1")) << out;
        EXPECT_EQ(std::string::npos, out.find("status")) << out;
    }
    EXPECT_EQ(std::string::npos, read_file(rig.dir + "/velmhost.log").find("left through the game"));
    EXPECT_FALSE(std::filesystem::exists(rig.inst.host_dir + "INFO.2"));
    ::close(listening_inherited);
    ::close(listening);
    ::close(udp);
}

// A BBS that runs its doors on a pseudo-terminal writes comm type 2 with
// handle -1: the caller is on standard input and output, and the log says
// so. A refusal shows on the caller's screen until a key (or 5 s), so the
// BBS's menu does not hide it at once.
TEST(DoorCommand, APseudoTerminalCallerWithoutASocketPlaysAndSeesARefusal) {
    DoorRig rig;
    platform::testing::Pty pty;
    ASSERT_GE(pty.slave, 0);
    rig.write_drop(2, -1, 1, "Bram");
    const int pid = rig.start(pty.slave, pty.slave);
    ASSERT_GT(pid, 0);
    Reaper reaper{pid};
    std::string got;
    ASSERT_TRUE(read_until(pty.master, got, "HOW LONG CAN YOU HOLD IT")) << got;
    EXPECT_NE(std::string::npos,
              read_file(rig.dir + "/velmhost.log")
                  .find("node 7: comm type 2 with no socket (handle -1): the caller is on standard "
                        "input and output (a terminal)"))
        << read_file(rig.dir + "/velmhost.log");

    // The same character on a second node, by the same route: refused, on
    // its caller's screen, held there until a key.
    platform::testing::Pty second;
    rig.write_drop(2, -1, 1, "Bram", 8);
    const int refused = rig.start(second.slave, second.slave);
    ASSERT_GT(refused, 0);
    Reaper reaper2{refused};
    std::string said;
    ASSERT_TRUE(read_until(second.master, said, "Bram is playing on another node just now.")) << said;
    EXPECT_LT(platform::child_status(refused), 0);          // still holding the line
    ASSERT_EQ(1, ::write(second.master, " ", 1));
    EXPECT_EQ(1, exit_status(refused));
    ::kill(pid, SIGHUP);
    EXPECT_EQ(0, exit_status(pid));
}

// A drop file that is no regular file is named for what it is, and a
// velmhost.log that cannot be written is told on standard error and to
// the caller, beside the refusal itself.
TEST(DoorCommand, WhatCannotBeReadOrLoggedIsNamed) {
    DoorRig rig;
    std::filesystem::create_directory(rig.drop);
    std::filesystem::create_directory(rig.dir + "/velmhost.log");
    const std::string out = platform::testing::run_output(
        platform::testing::shell_quoted(rig.velmhost) + " door " +
        platform::testing::shell_quoted(rig.dir) + " " + platform::testing::shell_quoted(rig.drop) +
        " 2>&1 </dev/null; echo \"exit $?\"");
    EXPECT_NE(std::string::npos, out.find(rig.drop + ": cannot read the drop file (it is a directory, "
                                                     "not a regular file)"))
        << out;
    EXPECT_NE(std::string::npos, out.find("/velmhost.log cannot be written (")) << out;
    EXPECT_NE(std::string::npos, out.find("The game cannot start just now; the sysop has been told."))
        << out;
    EXPECT_NE(std::string::npos, out.find("(The BBS's door log cannot be written: please tell the sysop.)"))
        << out;
    EXPECT_NE(std::string::npos, out.find("exit 1")) << out;
}

}  // namespace
}  // namespace host
