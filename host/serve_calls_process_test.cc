// velmhost serve with several callers, in the test's own process: nodes,
// the login's limits, hang-ups and the stop signals, and a caller who
// reads nothing. Doors that are plain shell scripts stand in where the
// game itself does not matter.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include "host/characters.h"
#include "host/passwords.h"
#include "platform/linux_held_lock.h"
#include "host/testing/serve_rig.h"

namespace host {
namespace {

using testing::ServeRig;
using testing::TelnetClient;

// A door program of a few shell lines, in the rig's scratch directory.
std::string script_door(ServeRig& rig, const std::string& body) {
    const std::string path = rig.scratch.path().string() + "/door.sh";
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
    return path;
}

ServeOptions with_nodes(int nodes) {
    ServeOptions o;
    o.nodes = nodes;
    return o;
}

TEST(ServeCalls, EachCallerGetsANodeUntilAllAreBusy) {
    ServeRig rig(with_nodes(2));
    rig.server.opt.door_program = script_door(rig, "exec cat");
    TelnetClient& a = rig.call("xterm");
    TelnetClient& b = rig.call("xterm");
    TelnetClient& c = rig.call("xterm");
    ASSERT_TRUE(rig.run_until([&] { return c.closed; }));
    EXPECT_TRUE(c.shows("All 2 lines are busy; please call again later."));
    EXPECT_NE(std::string::npos, rig.log.str().find(" a call turned away: all 2 nodes are busy"))
        << rig.log.str();
    ASSERT_TRUE(rig.log_in(a, "Bram", "bramble"));
    ASSERT_TRUE(rig.run_until([&] {
        const Call* on_1 = rig.call_on(1);
        return on_1 && on_1->playing;
    }));
    ASSERT_TRUE(rig.run_until([&] { return b.shows("node 2."); }));
    // The same character cannot enter twice.
    b.type("bram\r");
    ASSERT_TRUE(rig.run_until([&] { return b.shows("is playing on another node"); }));

    // A hang-up frees the node for the next caller; the log has one line.
    a.hang_up();
    ASSERT_TRUE(rig.run_until([&] { return rig.server.calls.size() == 1; }));
    EXPECT_NE(std::string::npos, rig.log.str().find(" node 1 Bram: hung up, the door ended"))
        << rig.log.str();
    // The line names how the caller came, and from where.
    EXPECT_NE(std::string::npos, rig.log.str().find(" s, telnet from 127.0.0.1:")) << rig.log.str();
    TelnetClient& d = rig.call("xterm");
    EXPECT_TRUE(rig.run_until([&] { return d.shows("node 1."); }));
}

// A node on which another host runs a door (velmhost door under a BBS, or
// velmhost play) is passed over: the two would share its files.
TEST(ServeCalls, ANodeInUseByAnotherHostIsPassedOver) {
    ServeRig rig;
    int elsewhere = -1;
    std::string error;
    ASSERT_EQ(platform::HoldResult::HELD,
              platform::hold_lock(in_play_lock_path(rig.inst), node_lock_slot(1), elsewhere, error))
        << error;
    TelnetClient& a = rig.call("xterm");
    ASSERT_TRUE(rig.run_until([&] { return a.shows("node 2."); })) << a.data;
    platform::release_held_lock(elsewhere);
    TelnetClient& b = rig.call("xterm");
    ASSERT_TRUE(rig.run_until([&] { return b.shows("node 1."); })) << b.data;
    // Held for the call: another host finds it taken until the call ends.
    EXPECT_EQ(platform::HoldResult::BUSY,
              platform::hold_lock(in_play_lock_path(rig.inst), node_lock_slot(1), elsewhere, error));
    b.hang_up();
    ASSERT_TRUE(rig.run_until([&] { return rig.server.calls.size() == 1; }));
    EXPECT_EQ(platform::HoldResult::HELD,
              platform::hold_lock(in_play_lock_path(rig.inst), node_lock_slot(1), elsewhere, error));
    platform::release_held_lock(elsewhere);
}

// A character is played on one node at a time: not while another host
// (velmhost door under a BBS) holds it in play, and of two callers who both
// got past the name's check, only the first to start the door plays.
TEST(ServeCalls, ACharacterIsPlayedOnOneNodeAtATime) {
    ServeRig rig;
    rig.server.opt.door_program = script_door(rig, "exec cat");
    TelnetClient& owner = rig.call("xterm");
    ASSERT_TRUE(rig.log_in(owner, "Bram", "bramble", false));
    owner.hang_up();
    ASSERT_TRUE(rig.run_until([&] { return rig.server.calls.empty(); }));
    const std::string lock = in_play_lock_path(rig.inst);
    const auto free_to_hold = [&] {
        int fd = -1;
        std::string error;
        const bool held = platform::hold_lock(lock, 0, fd, error) == platform::HoldResult::HELD;
        platform::release_held_lock(fd);
        return held;
    };

    int elsewhere = -1;
    std::string error;
    ASSERT_EQ(platform::HoldResult::HELD, platform::hold_lock(lock, 0, elsewhere, error)) << error;
    TelnetClient& a = rig.call("xterm");
    ASSERT_TRUE(rig.run_until([&] { return a.shows("What is your name?"); }));
    a.type("bram\r");
    ASSERT_TRUE(rig.run_until([&] { return a.shows("Bram is playing on another node just now."); }))
        << a.data;
    platform::release_held_lock(elsewhere);

    // A caller past the password holds the character against the next,
    // who hears it at once after the name and is asked again.
    TelnetClient& b = rig.call("xterm");
    TelnetClient& c = rig.call("xterm");
    ASSERT_TRUE(rig.log_in(b, "Bram", "bramble", false));
    ASSERT_TRUE(rig.run_until([&] { return c.shows("What is your name?"); }));
    std::size_t mark = c.data.size();
    c.type("bram\r");
    const auto told_and_asked_again = [&] {
        return c.data.find("Bram is playing on another node just now.", mark) != std::string::npos &&
               c.data.find("What is your name?", mark) != std::string::npos;
    };
    ASSERT_TRUE(rig.run_until(told_and_asked_again)) << c.data;
    EXPECT_EQ(std::string::npos, c.data.find("Password", mark)) << c.data;

    // Taken by another host between the terminal's question and the door:
    // the lock decides, and the caller is told at once and asked again.
    b.hang_up();
    ASSERT_TRUE(rig.run_until([&] { return rig.server.calls.size() == 2; }));
    ASSERT_TRUE(rig.log_in(c, "Bram", "bramble", false));
    ASSERT_EQ(platform::HoldResult::HELD, platform::hold_lock(lock, 0, elsewhere, error)) << error;
    mark = c.data.size();
    c.type("\r");
    ASSERT_TRUE(rig.run_until(told_and_asked_again)) << c.data;
    EXPECT_FALSE(c.closed);
    platform::release_held_lock(elsewhere);

    // Once in play, held until the door has ended.
    ASSERT_TRUE(rig.log_in(c, "Bram", "bramble"));
    ASSERT_TRUE(rig.run_until([&] { return !free_to_hold(); }));
    c.hang_up();
    EXPECT_TRUE(rig.run_until(free_to_hold));
    // The caller who was turned away from Bram is not logged as Bram.
    a.hang_up();
    ASSERT_TRUE(rig.run_until([&] { return rig.server.calls.empty(); }));
    const std::string log = rig.log.str();
    EXPECT_NE(std::string::npos, log.find(" (no name): hung up at the login, 0 min")) << log;
    EXPECT_NE(std::string::npos, log.find(" Bram: hung up, the door ended")) << log;
}

// What doors write to standard error reaches the sysop's log a line at a
// time, each with the node it came from, even when two nodes speak at once.
TEST(ServeCalls, WhatADoorSaysOnStandardErrorIsLoggedWithItsNode) {
    ServeRig rig;
    rig.server.opt.door_program = script_door(
        rig, "printf '\\nCarrier Dropped, returning to BBS.\\r\\nCarrier Dropped, returning to "
             "BBS.\\r\\nnode %s \\033[2Jhalf' \"$1\" >&2\n"
             "exec cat");
    TelnetClient& a = rig.call("xterm");
    ASSERT_TRUE(rig.log_in(a, "Gorm", "club-club"));
    TelnetClient& b = rig.call("xterm");
    ASSERT_TRUE(rig.log_in(b, "Bram", "bramble"));
    ASSERT_TRUE(rig.run_until([&] {
        return rig.log.str().find("node 2: the door said: Carrier Dropped") != std::string::npos;
    })) << rig.log.str();
    a.hang_up();
    b.hang_up();
    ASSERT_TRUE(rig.run_until([&] { return rig.server.calls.empty(); }));
    const std::string log = rig.log.str();
    for (const char* line : {" node 1: the door said: Carrier Dropped, returning to BBS.\n",
                             " node 2: the door said: Carrier Dropped, returning to BBS.\n",
                             " node 1: the door said: node 1 ^[[2Jhalf\n",
                             " node 2: the door said: node 2 ^[[2Jhalf\n"})
        EXPECT_NE(std::string::npos, log.find(line)) << line << log;
    EXPECT_EQ(std::string::npos, log.find("\n\n")) << log;        // no blank line of its own
    // Said twice in a row, logged once.
    const std::string twice = " node 1: the door said: Carrier Dropped, returning to BBS.\n";
    EXPECT_EQ(log.find(twice), log.rfind(twice)) << log;
}

TEST(ServeCalls, ThreeWrongPasswordsHangUpAndNoPasswordIsStoredInTheClear) {
    ServeRig rig;
    TelnetClient& a = rig.call("ANSI");
    ASSERT_TRUE(rig.log_in(a, "Mira Moonshade", "moonlight-42", false));
    a.hang_up();
    rig.run_until([&] { return rig.server.calls.empty(); });

    TelnetClient& b = rig.call("ANSI");
    ASSERT_TRUE(rig.run_until([&] { return b.shows("What is your name?"); }));
    b.type("mira moonshade\r");
    for (const char* guess : {"moonlight", "sunlight-42", "Moonlight-42"}) {
        ASSERT_TRUE(rig.run_until([&] { return b.shows("Password: "); }));
        b.type(std::string(guess) + "\r");
    }
    ASSERT_TRUE(rig.run_until([&] { return b.closed; })) << b.data;
    EXPECT_TRUE(b.shows("Wrong password.  Goodbye."));
    const std::string log = rig.log.str();
    EXPECT_NE(std::string::npos, log.find("Mira Moonshade: ended at the login: wrong password")) << log;
    // Each try is logged with the caller's address.
    for (int t = 1; t <= 3; ++t)
        EXPECT_NE(std::string::npos,
                  log.find(": wrong password for Mira Moonshade (try " + std::to_string(t) + " of 3)"))
            << log;
    EXPECT_NE(std::string::npos, log.find(" refused telnet login from 127.0.0.1 port ")) << log;
    // The README's fail2ban filter (after the date fail2ban takes off each
    // line, <HOST> an address) matches these three lines and no other.
    const std::regex ban(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d refused \S+ login from (\S+) port \d+:)");
    std::istringstream lines(log);
    int banned = 0;
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, ban)) continue;
        ++banned;
        EXPECT_EQ("127.0.0.1", m[1].str()) << line;
    }
    EXPECT_EQ(3, banned) << log;

    std::string all;
    for (const auto& e : std::filesystem::recursive_directory_iterator(rig.inst.root))
        if (e.is_regular_file()) all += platform::testing::read_file(e.path().string());
    EXPECT_EQ(std::string::npos, all.find("moonlight-42"));
    EXPECT_NE(std::string::npos, all.find("$argon2id$"));
    struct stat st {};
    ASSERT_EQ(0, ::stat(password_path(rig.inst).c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777);
}

// PLAYER.DAT's lock held by another process (a door writing back, or one
// that hangs): a caller making a character waits for it, but the loop does
// not, so another caller's keys are echoed and answered meanwhile. The
// character is made once the lock is given back, with its owner.
TEST(ServeCalls, TheLoopGoesOnWhileACharacterWaitsForALock) {
    ServeRig rig;
    const std::string lock = rig.inst.host_dir + "PLAYER.DAX";
    std::ofstream(lock) << ::getppid() << "\r\n";          // a live process's
    TelnetClient& a = rig.call("xterm");
    TelnetClient& b = rig.call("xterm");
    ASSERT_TRUE(rig.run_until([&] { return a.shows("What is your name?") && b.shows("What is your name?"); }));
    a.type("Night Owl\ry");
    ASSERT_TRUE(rig.run_until([&] { return a.shows("Password (4 to 64"); }));
    a.type("hoot-hoot!\rhoot-hoot!\r");
    ASSERT_TRUE(rig.run_until([&] { return a.shows("(M)ale or (F)emale?"); }));
    a.type("f");
    ASSERT_TRUE(rig.run_until([&] { return rig.call_on(1)->work.valid(); }));
    b.type("Pell Mell\r");
    ASSERT_TRUE(rig.run_until([&] { return b.shows("Make a new character? (Y/N)"); })) << b.data;
    EXPECT_FALSE(a.shows("Welcome")) << a.data;
    EXPECT_TRUE(std::filesystem::exists(lock));

    std::filesystem::remove(lock);                          // given back
    ASSERT_TRUE(rig.run_until([&] { return a.shows("Welcome, Night Owl!"); })) << a.data;
    EXPECT_FALSE(std::filesystem::exists(lock));
    EXPECT_TRUE(password_matches(read_owners(rig.files, password_path(rig.inst)).at(5).hash,
                                 "hoot-hoot!"));
}

// The process's descriptor limit, lowered for a test and put back: every
// free descriptor below the highest open one taken (the limit bounds the
// numbers, not the count), and room for `more`.
struct LoweredDescriptorLimit {
    rlimit saved{};
    std::vector<int> fillers;
    explicit LoweredDescriptorLimit(int more) {
        int highest = 0;
        for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
            highest = std::max(highest, std::stoi(e.path().filename().string()));
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
            if (fd > highest) {
                ::close(fd);
                break;
            }
            fillers.push_back(fd);
        }
        ::getrlimit(RLIMIT_NOFILE, &saved);
        rlimit low = saved;
        low.rlim_cur = static_cast<rlim_t>(highest + 1 + more);
        ::setrlimit(RLIMIT_NOFILE, &low);
    }
    ~LoweredDescriptorLimit() {
        ::setrlimit(RLIMIT_NOFILE, &saved);
        for (int fd : fillers) ::close(fd);
    }
};

// Out of descriptors, a caller is told the lines are busy (on the
// descriptor kept for that), and the listener is left alone for a while
// on the server's clock rather than polled again at once.
TEST(ServeCalls, OutOfDescriptorsACallerIsToldTheLinesAreBusy) {
    ServeRig rig;
    TelnetClient& a = rig.call("xterm");
    ASSERT_TRUE(rig.run_until([&] { return a.shows("What is your name?"); }));
    // The undefined-behaviour checker looks at the object of a member call
    // the first time by reading it through a pipe, which a process without
    // descriptors cannot make: the log's first such call is made now.
    static_cast<std::ostream&>(rig.log).flush();
    std::optional<LoweredDescriptorLimit> low;
    low.emplace(1);                                         // b's end; none for the server
    TelnetClient& b = rig.call("xterm");
    ASSERT_GE(b.fd, 0);
    ASSERT_TRUE(rig.run_until([&] { return b.closed; }, 2000)) << b.data;
    EXPECT_TRUE(b.shows("All 255 lines are busy; please call again later.")) << b.data;
    EXPECT_NE(std::string::npos, rig.log.str().find("out of descriptors (Too many open files): a "
                                                    "call turned away as busy; no calls taken for "
                                                    "200 ms")) << rig.log.str();
    b.hang_up();
    low.reset();
    // Descriptors again, but the pause is not over: the next caller waits.
    TelnetClient& c = rig.call("xterm");
    for (int i = 0; i < 20; ++i) rig.step(1);
    EXPECT_FALSE(c.shows("What is your name?")) << c.data;
    rig.clock.advance(200);
    EXPECT_TRUE(rig.run_until([&] { return c.shows("What is your name?"); }));
    EXPECT_TRUE(rig.run_until([&] { return rig.server.calls.size() == 2; }));
}

TEST(ServeCalls, ACallerWhoDoesNotLogInInTimeIsToldWhyBeforeTheHangUp) {
    ServeRig rig;
    TelnetClient& a = rig.call("xterm");
    ASSERT_TRUE(rig.run_until([&] { return a.shows("What is your name?"); }));
    a.type("Gor");                                      // and no more
    rig.clock.advance(rig.server.opt.login_limit_ms - 1000);
    rig.step();
    EXPECT_FALSE(a.closed);
    rig.clock.advance(1000);
    ASSERT_TRUE(rig.run_until([&] { return a.closed; }));
    EXPECT_TRUE(a.shows("You took too long to log in.  Goodbye.")) << a.data;
    EXPECT_NE(std::string::npos, rig.log.str().find("(no name): ended at the login")) << rig.log.str();
}

// A door that echoes what it gets, as the sysop's chat does: a UTF-8
// caller's letter makes the round trip whole, and the door has it as its
// code page 437 byte.
TEST(ServeCalls, AUtf8CallersLettersReachTheDoorAsCodePage437) {
    ServeRig rig;
    rig.server.opt.door_program = script_door(rig, "exec tee door.keys");
    TelnetClient& a = rig.call("xterm");
    ASSERT_TRUE(rig.log_in(a, "Gorm", "club-club"));
    a.type("\xC3\xB6|");
    const std::string keys = rig.inst.module_dir + "door.keys";
    ASSERT_TRUE(rig.run_until([&] {
        return a.shows("|") && platform::testing::read_file(keys).find('|') != std::string::npos;
    })) << a.data;
    EXPECT_TRUE(a.shows("\xC3\xB6|")) << a.data;
    EXPECT_EQ("\x94|", platform::testing::read_file(keys));
}

// Each password hash holds 16 MiB while it runs: callers who all give a
// password at once take turns, so a crowd at the login cannot take the
// machine's memory, and each still gets an answer.
TEST(ServeCalls, PasswordsGivenAtOnceAreHashedAFewAtATime) {
    ServeRig rig;
    rig.server.opt.door_program = script_door(rig, "exec cat");
    TelnetClient& first = rig.call("xterm");
    ASSERT_TRUE(rig.log_in(first, "Mira Moonshade", "moonlight-42", false));
    first.hang_up();
    ASSERT_TRUE(rig.run_until([&] { return rig.server.calls.empty(); }));

    std::vector<TelnetClient*> crowd;
    for (int i = 0; i < 8; ++i) crowd.push_back(&rig.call("xterm"));
    for (TelnetClient* c : crowd) {
        ASSERT_TRUE(rig.run_until([&] { return c->shows("What is your name?"); }));
        c->type("Mira Moonshade\r");
    }
    ASSERT_TRUE(rig.run_until([&] {
        for (TelnetClient* c : crowd) if (!c->shows("Password: ")) return false;
        return true;
    }));
    for (TelnetClient* c : crowd) c->type("not-her-password\r");
    std::size_t most = 0;
    ASSERT_TRUE(rig.run_until([&] {
        std::size_t running = 0;
        for (const Call& c : rig.server.calls) running += c.work.valid() ? 1 : 0;
        most = std::max(most, running);
        for (TelnetClient* c : crowd) if (!c->shows("Wrong password.\r\nPassword: ")) return false;
        return true;
    }));
    EXPECT_LE(most, static_cast<std::size_t>(rig.server.opt.hashes_at_once));
}

// A caller who sends Enter after Enter at the login and reads nothing:
// each Enter is answered with a prompt, and the answers stop the keys
// being read once they fill the caller's buffer, so the server's memory
// for the call stays near that buffer however much is sent.
TEST(ServeCalls, EnterAfterEnterUnreadCannotGrowTheAnswersWithoutEnd) {
    ServeRig rig;
    TelnetClient& a = rig.call("xterm");
    ASSERT_TRUE(rig.run_until([&] { return a.shows("What is your name?"); }));
    a.reading = false;
    const int small = 4096;
    ::setsockopt(a.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    const std::string enters(65536, '\r');
    std::size_t sent = 0, most = 0;
    for (int i = 0; i < 400 && sent < (64u << 20); ++i) {
        const long n = platform::io_write(a.fd, enters);
        if (n > 0) sent += static_cast<std::size_t>(n);
        rig.step(1);
        for (const Call& c : rig.server.calls) most = std::max(most, c.relay.to_caller.size());
    }
    EXPECT_LT(most, 1u << 20) << "sent " << sent;
}

// A door that ends in a colour of its own: the farewell, and the caller's
// terminal after the call, are back in the terminal's own colours.
TEST(ServeCalls, TheFarewellAfterTheDoorIsInTheTerminalsOwnColours) {
    ServeRig rig;
    rig.server.opt.door_program = script_door(rig, "printf '\\033[0;32mReturning...\\r\\n'");
    TelnetClient& a = rig.call("xterm");
    ASSERT_TRUE(rig.log_in(a, "Gorm", "club-club"));
    ASSERT_TRUE(rig.run_until([&] { return a.shows("(G)oodbye? "); })) << a.data;
    EXPECT_NE(std::string::npos, a.data.find("\x1b[0;32m\x1b[40mReturning...\r\n\x1b[0m\r\nBack at "
                                             "the BBS.\r\n(P)lay again, (W)ho's online, or (G)oodbye? "))
        << a.data;
}

// Back through the game, a caller is at the host's menu: who is on, the
// door again, goodbye. The call is one call, logged once at its end.
TEST(ServeCalls, BackThroughTheGameTheHostsMenuPlaysAgainOrSaysGoodbye) {
    ServeRig rig;
    rig.server.opt.door_program = script_door(rig, "printf 'In the door.\\r\\n'");
    TelnetClient& a = rig.call("xterm");
    ASSERT_TRUE(rig.log_in(a, "Gorm", "club-club"));
    ASSERT_TRUE(rig.run_until([&] { return a.shows("(G)oodbye? "); })) << a.data;
    std::size_t mark = a.data.size();
    a.type("w");
    ASSERT_TRUE(rig.run_until([&] { return a.data.find("(G)oodbye? ", mark) != std::string::npos; }));
    EXPECT_NE(std::string::npos, a.data.find("On now: node 1", mark)) << a.data.substr(mark);
    mark = a.data.size();
    a.type("p");                                        // the door once more
    ASSERT_TRUE(rig.run_until([&] { return a.data.find("(G)oodbye? ", mark) != std::string::npos; }));
    EXPECT_NE(std::string::npos, a.data.find("In the door.", mark)) << a.data.substr(mark);
    a.type("g");
    ASSERT_TRUE(rig.run_until([&] { return a.closed && rig.server.calls.empty(); })) << a.data;
    EXPECT_TRUE(a.shows("Goodbye!"));
    const std::string log = rig.log.str();
    EXPECT_NE(std::string::npos, log.find(" Gorm: left through the game, the door ended")) << log;
    EXPECT_EQ(log.find(" Gorm: left through the game"), log.rfind(" Gorm: left through the game"))
        << log;
}

// A caller who sits at the menu is said goodbye to after the login's time.
TEST(ServeCalls, ACallerWhoSitsAtTheHostsMenuIsSaidGoodbye) {
    ServeRig rig;
    rig.server.opt.door_program = script_door(rig, "exit 0");
    TelnetClient& a = rig.call("xterm");
    ASSERT_TRUE(rig.log_in(a, "Gorm", "club-club"));
    ASSERT_TRUE(rig.run_until([&] { return a.shows("(G)oodbye? "); })) << a.data;
    rig.clock.advance(rig.server.opt.login_limit_ms);
    EXPECT_TRUE(rig.run_until([&] { return a.closed; })) << a.data;
}

TEST(ServeCalls, ADoorThatCannotRunIsToldToTheCallerAndTheSysop) {
    ServeRig rig;
    rig.server.opt.door_program = rig.scratch.path().string() + "/no-such-door";
    TelnetClient& a = rig.call("xterm");
    ASSERT_TRUE(rig.log_in(a, "Gorm", "club-club"));
    ASSERT_TRUE(rig.run_until([&] { return a.closed; }));
    EXPECT_TRUE(a.shows("The door would not start; the sysop has been told.")) << a.data;
    EXPECT_NE(std::string::npos, rig.log.str().find("node 1: the door would not start")) << rig.log.str();
}

TEST(ServeCalls, ACallerWhoReadsNothingIsHungUpWhileOthersGoOn) {
    ServeRig rig;
    rig.server.opt.door_program = "/usr/bin/yes";        // a door that never stops talking
    TelnetClient& idle = rig.call("xterm");
    ASSERT_TRUE(rig.log_in(idle, "Bram", "bramble"));
    TelnetClient& busy = rig.call("xterm");
    ASSERT_TRUE(rig.log_in(busy, "Gorm", "club-club"));
    Call* stuck = rig.call_on(1);
    ASSERT_NE(nullptr, stuck);
    // The idle caller stops reading: its buffer fills, and stays full.
    idle.reading = false;
    ASSERT_TRUE(rig.run_until([&] { return stuck->relay.stalled_since_ms >= 0; }));
    const std::size_t before = busy.data.size();
    rig.run_until([&] { return busy.data.size() > before + 1000000; }, 5000);
    EXPECT_GT(busy.data.size(), before + 1000000);      // the other node at full speed
    // The stall is timed from when the kernel too stopped taking bytes for
    // the idle caller; on a busy machine that can come well after the relay
    // first saw its buffer full. So wait for a stall that holds.
    int held = 0;
    ASSERT_TRUE(rig.run_until([&] {
        held = stuck->relay.stalled_since_ms >= 0 ? held + 1 : 0;
        return held >= 200;
    }));

    rig.clock.advance(59000);
    rig.step();
    EXPECT_TRUE(stuck->relay.caller_open());
    rig.clock.advance(1000);
    ASSERT_TRUE(rig.run_until([&] { return rig.server.calls.size() == 1; }));
    EXPECT_NE(std::string::npos,
              rig.log.str().find("Bram: hung up by the host: read nothing for too long"))
        << rig.log.str();
    const std::size_t later = busy.data.size();
    EXPECT_TRUE(rig.run_until([&] { return busy.data.size() > later + 100000; }, 5000));
}

TEST(ServeCalls, OutputWaitingUnreadEndsTheCallThoughTheBufferNeverFills) {
    ServeOptions o;
    o.limits.buffer_bytes = std::size_t{1} << 30;      // so only the wait counts
    ServeRig rig(o);
    // A door that says more than the kernel holds for a caller, then ends.
    rig.server.opt.door_program = script_door(rig, "yes | head -c 16000000");
    TelnetClient& a = rig.call("xterm");
    ASSERT_TRUE(rig.log_in(a, "Bram", "bramble"));
    a.reading = false;
    Call* c = rig.call_on(1);
    ASSERT_NE(nullptr, c);
    int held = 0;
    ASSERT_TRUE(rig.run_until([&] {
        held = c->relay.door_ended() && c->relay.stalled_since_ms >= 0 ? held + 1 : 0;
        return held >= 200;
    }));
    rig.clock.advance(59000);
    rig.step();
    EXPECT_TRUE(c->relay.caller_open());
    rig.clock.advance(1000);
    ASSERT_TRUE(rig.run_until([&] { return rig.server.calls.empty(); }));
    EXPECT_NE(std::string::npos, rig.log.str().find(" node 1 Bram: ")) << rig.log.str();
}

TEST(ServeCalls, AHungUpDoorGetsHangupThenTerminateThenKill) {
    ServeRig rig;
    // A door deaf to SIGHUP and SIGTERM.
    rig.server.opt.door_program =
        script_door(rig, "trap '' HUP TERM\necho deaf now\nexec sleep 600");
    TelnetClient& a = rig.call("xterm");
    ASSERT_TRUE(rig.log_in(a, "Gorm", "club-club"));
    ASSERT_TRUE(rig.run_until([&] { return a.shows("deaf now"); }));
    Call* c = rig.call_on(1);
    a.hang_up();
    ASSERT_TRUE(rig.run_until([&] { return c->relay.stops_sent == 1; }));
    rig.clock.advance(5000);
    ASSERT_TRUE(rig.run_until([&] { return c->relay.stops_sent == 2; }));
    rig.run_until([] { return false; }, 200);
    EXPECT_FALSE(c->relay.door_ended());
    rig.clock.advance(5000);
    ASSERT_TRUE(rig.run_until([&] { return rig.server.calls.empty(); }));
    EXPECT_NE(std::string::npos, rig.log.str().find("Gorm: hung up, the door ended with status 137"))
        << rig.log.str();
}

// The host's idle limit: a caller who types nothing while the door runs
// is warned a minute before the limit, a key starts the count afresh, and
// at the limit the call ends as a hang-up does, logged as idle.
TEST(ServeCalls, AnIdleCallerIsWarnedAndThenHungUp) {
    ServeRig rig;
    rig.server.opt.door_program = script_door(rig, "exec cat");
    rig.server.opt.limits.idle_ms = 5 * 60000;
    TelnetClient& a = rig.call("xterm");
    ASSERT_TRUE(rig.log_in(a, "Gorm", "club-club"));
    ASSERT_TRUE(rig.run_until([&] { return rig.server.calls.front().playing; }));
    rig.clock.advance(4 * 60000 - 1000);
    rig.run_until([&] { return false; }, 50);
    EXPECT_FALSE(a.shows("Nothing has been typed")) << a.data;
    rig.clock.advance(1000);
    ASSERT_TRUE(rig.run_until([&] { return a.shows("the call ends in a minute"); })) << a.data;
    const std::size_t before = a.data.size();
    a.type("k");
    ASSERT_TRUE(rig.run_until([&] { return a.data.size() > before; }));
    rig.clock.advance(2 * 60000);
    rig.run_until([&] { return false; }, 50);
    EXPECT_FALSE(a.closed);
    rig.clock.advance(3 * 60000);
    ASSERT_TRUE(rig.run_until([&] { return a.closed; })) << a.data;
    ASSERT_TRUE(rig.run_until([&] { return rig.server.calls.empty(); }));
    EXPECT_NE(std::string::npos, rig.log.str().find(" Gorm: idle: hung up by the host, the door ended"))
        << rig.log.str();
}

// How the door ended the call itself comes from the door: the line it
// writes on standard error for an eject or a time limit; a door that ends
// saying neither was left through the game.
TEST(ServeCalls, TheLogTellsHowTheDoorEndedTheCall) {
    const struct {
        const char* said;
        const char* logged;
    } cases[] = {
        {"The sysop ejected the caller (F10).", " Gorm: ejected by the sysop, the door ended"},
        {"The caller's time ran out.", " Gorm: out of time, the door ended"},
        {"", " Gorm: left through the game, the door ended"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        ServeRig rig;
        rig.server.opt.door_program =
            script_door(rig, std::string("head -c 1 >/dev/null\n[ -n \"") + c.said + "\" ] && echo \"" +
                                 c.said + "\" >&2\nexit 0");
        TelnetClient& a = rig.call("xterm");
        ASSERT_TRUE(rig.log_in(a, "Gorm", "club-club"));
        a.type("x\r");
        // Back through the game, the host's menu asks first.
        ASSERT_TRUE(rig.run_until([&] { return rig.server.calls.empty() || a.shows("(G)oodbye? "); }))
            << rig.log.str();
        a.type("g");
        ASSERT_TRUE(rig.run_until([&] { return rig.server.calls.empty(); })) << rig.log.str();
        EXPECT_NE(std::string::npos, rig.log.str().find(c.logged)) << rig.log.str();
    }
}

}  // namespace
}  // namespace host
