// velmhost serve end to end: a telnet caller on the loopback address
// reaches the forest and hangs up, and the door writes nothing back.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>

#include "host/demo.h"
#include "host/testing/serve_rig.h"
#include "platform/linux_process.h"
#include "platform/linux_tcp.h"
#include "platform/testing/ansi_text.h"
#include "platform/testing/polling.h"
#include "platform/testing/shell.h"
#include "platform/testing/temp_dir.h"

namespace host {
namespace {

using platform::testing::read_file;
using platform::testing::without_sequences;
using platform::testing::wait_until;
using testing::free_port;

// Installs a demo BBS in a fresh temporary directory and serves it on a free port, with the
// server's output in serve.log there. Members are initialized in declaration order, so dir is
// taken from scratch before the constructor uses it.
struct ServedDemo {
    platform::testing::TempDir scratch{"glombery-serve"};
    std::string dir = scratch.path().string();
    std::string velmhost = platform::testing::built_program("velmhost");
    int pid = -1;
    int port = free_port();
    FILE* log = nullptr;

    // Waits for init to finish before starting serve, so the server finds a complete installation.
    // The server's pid is kept for the destructor.
    ServedDemo() {
        int init = platform::spawn_program(velmhost, {"init", dir + "/demo"}, dir);
        EXPECT_EQ(0, platform::wait_program(init));
        log = std::fopen((dir + "/serve.log").c_str(), "w");
        pid = platform::spawn_program(velmhost, {"serve", dir + "/demo", std::to_string(port)},
                                      dir, 0, fileno(log));
    }
    ~ServedDemo() {
        // A test that has already stopped and reaped the server sets pid to -1, and this skips a
        // second kill and wait.
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            platform::wait_program(pid);
        }
        if (log) std::fclose(log);
    }
    std::string logged() { return read_file(dir + "/serve.log"); }
};

struct Telnet {
    int fd = -1;
    std::string received;
    ~Telnet() { platform::close_fd(fd); }

    bool connect(int port) {
        // Retries up to 200 times, 25 ms apart, about five seconds in all, since the server may
        // not be listening yet on the first try.
        for (int i = 0; i < 200 && fd < 0; ++i) {
            fd = platform::tcp_connect_local(port);
            if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return fd >= 0;
    }
    bool wait_for(const std::string& text, int timeout_s = 30) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
        while (std::chrono::steady_clock::now() < end) {
            // Terminal sequences are stripped before the search, so text drawn with sequences
            // between its words still matches.
            if (without_sequences(received).find(text) != std::string::npos) return true;
            // A read of zero or less ends the wait at once, with a last look at what arrived,
            // rather than polling a closed connection until the timeout.
            if (platform::wait_readable({fd}, 100)[0] && platform::read_some(fd, received) <= 0)
                return without_sequences(received).find(text) != std::string::npos;
        }
        return false;
    }
    void send(const std::string& keys) { platform::write_fully(fd, keys); }
};

// Through the login (claiming a demo character) into the forest.
void enter_forest(Telnet& caller, const std::string& name, const std::string& password) {
    ASSERT_TRUE(caller.wait_for("What is your name?")) << caller.received;
    // The host asked for character mode; telnet's Enter (CR NUL) is one key.
    EXPECT_EQ(0u, caller.received.find("\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03"));
    // The name ends with CR NUL, telnet's Enter. The length of 2 is needed because a plain string
    // literal would stop at the NUL.
    caller.send(name + std::string("\r\0", 2));
    ASSERT_TRUE(caller.wait_for("Password (4 to 64 characters):")) << caller.received;
    caller.send(password + "\r\n" + password + "\r\n");
    ASSERT_TRUE(caller.wait_for("Press Enter to play")) << caller.received;
    caller.send(std::string("\r\0", 2));
    ASSERT_TRUE(caller.wait_for("HOW LONG CAN YOU HOLD IT")) << caller.received;
    caller.send(std::string("\r\0", 2));
    ASSERT_TRUE(caller.wait_for("(C)ontinue into the Forest")) << caller.received;
    caller.send("c");
    ASSERT_TRUE(caller.wait_for("Inside The Dark Forest")) << caller.received;
}

TEST(Serve, TelnetCallerWhoHangsUpChangesNothing) {
    ServedDemo demo;
    ASSERT_GT(demo.pid, 0);
    const Installation inst = installation(demo.dir + "/demo");
    Telnet caller;
    ASSERT_TRUE(caller.connect(demo.port)) << demo.logged();
    enter_forest(caller, "Bram", "bramble");
    // The greeting names the BBS as GLOMBERY.CFG has it.
    EXPECT_NE(std::string::npos, caller.received.find("The Demo Realm BBS, node 1.\r\n"));
    // The drop file is read while the caller is in the door, so the test can check after the
    // hang-up that it did not change.
    const std::string drop = read_file(inst.host_dir + "INFO.1");

    platform::close_fd(caller.fd);
    // Cleared so the Telnet destructor does not close the descriptor a second time.
    caller.fd = -1;
    ASSERT_TRUE(wait_until([&] { return demo.logged().find(" node 1 Bram: hung up") != std::string::npos; }))
        << demo.logged();

    // The first record of PLAYER.DAT must still equal the encoding of the first demo character's
    // record, so the visit saved no change.
    EXPECT_EQ(formats::encode_player(demo_characters()[0].record),
              read_file(inst.host_dir + "PLAYER.DAT").substr(0, formats::PLAYER_RECORD_SIZE));
    EXPECT_EQ(drop, read_file(inst.host_dir + "INFO.1"));
    EXPECT_NE(std::string::npos, drop.find("\r\n38400\r\n38400\r\n"));   // a remote caller
}

TEST(Serve, StoppingTheServerEndsItsDoors) {
    ServedDemo demo;
    ASSERT_GT(demo.pid, 0);
    Telnet caller;
    ASSERT_TRUE(caller.connect(demo.port)) << demo.logged();
    enter_forest(caller, "Gorm", "club-club");
    ::kill(demo.pid, SIGTERM);
    EXPECT_EQ(0, platform::wait_program(demo.pid));
    // The server is already reaped, so the destructor must not signal it or wait for it again.
    demo.pid = -1;
    EXPECT_TRUE(caller.wait_for("The BBS is closing now."));
    const std::string log = demo.logged();
    EXPECT_NE(std::string::npos, log.find(" node 1 Gorm: ended by the host's stop, the door ended with status 0"))
        << log;
    EXPECT_NE(std::string::npos, log.find("stopped after 1 call.")) << log;
}

}  // namespace
}  // namespace host

namespace host {
namespace {

// A descriptor limit that cannot hold every node: serve raises what it may
// and offers only the nodes the limit holds, and says so at its start.
TEST(Serve, TheNodesFitTheDescriptorLimitAndTheStartSaysSo) {
    ServedDemo demo;                                        // for its installation
    // A port of its own, apart from the one the ServedDemo's server already listens on.
    const int port = free_port();
    const std::string log = demo.dir + "/low.log";
    // The shell lowers the descriptor limit to 400 and then execs velmhost, so the spawned pid is
    // the server itself and its output goes to low.log.
    const std::string command =
        "ulimit -n 400 && exec " + platform::testing::shell_quoted(demo.velmhost) + " serve " +
        platform::testing::shell_quoted(demo.dir + "/demo") + " " + std::to_string(port) + " >" +
        platform::testing::shell_quoted(log);
    const int pid = platform::spawn_program("/bin/sh", {"-c", command}, demo.dir);
    ASSERT_GT(pid, 0);
    // With 400 descriptors, (400 − 64) / 6 = 56 of the 255 nodes asked for fit.
    EXPECT_TRUE(wait_until([&] { return read_file(log).find("nodes 1 to 56 only") != std::string::npos; }))
        << read_file(log);
    ::kill(pid, SIGTERM);
    platform::wait_program(pid);
    // The log is read again after the stop, for the start line that names the reduced range of
    // nodes.
    EXPECT_NE(std::string::npos, read_file(log).find("nodes 1 to 56.  Ctrl-C stops.")) << read_file(log);
    EXPECT_NE(std::string::npos,
              read_file(log).find("the descriptor limit 400 (the most allowed: 400) holds 56 of the "
                                  "255 nodes asked for")) << read_file(log);
}

}  // namespace
}  // namespace host
