// velmhost serve's SSH port end to end: a real OpenSSH client (in a tmux
// pane, sshpass typing a password where a test gives one) logs in, plays,
// changes its window and leaves; wrong passwords, a command instead of a
// shell, a restart with the same host key; and afterwards no password or
// key is found anywhere but in PASSWORD.DAT and the host key's file.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "host/passwords.h"
#include "host/testing/serve_rig.h"
#include "platform/linux_files.h"
#include "platform/linux_process.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/polling.h"
#include "platform/testing/shell.h"
#include "platform/testing/temp_dir.h"
#include "platform/testing/tmux_pane.h"

namespace host {
namespace {

using platform::testing::read_file;
using platform::testing::shell_quoted;
using platform::testing::wait_until;

constexpr const char* SSH_BRAM_PASSWORD = "bramble-ssh-7";

bool have_ssh_client() {
    return std::system("command -v ssh >/dev/null && command -v sshpass >/dev/null") == 0;
}

// velmhost serve with an SSH port, Bram's password set beforehand.
struct SshServed {
    platform::testing::TempDir scratch{"glombery-ssh"};
    std::string dir = scratch.path().string();
    std::string velmhost = platform::testing::built_program("velmhost");
    std::string root = dir + "/demo/";
    int pid = -1;
    int port = testing::free_port();
    int ssh_port = testing::free_port();
    int starts = 0;

    SshServed() {
        const int init = platform::spawn_program(velmhost, {"init", root}, dir);
        EXPECT_EQ(0, platform::wait_program(init));
        platform::LinuxFiles files;
        platform::testing::FakeClock clock;
        std::string error;
        EXPECT_TRUE(store_owner(files, clock, password_path(installation(root)), 0,
                                caller_owner(hash_password(SSH_BRAM_PASSWORD)), error))
            << error;
        start();
    }
    ~SshServed() { stop(); }
    void start() {
        FILE* log = std::fopen((dir + "/serve" + std::to_string(++starts) + ".log").c_str(), "w");
        pid = platform::spawn_program(velmhost,
                                      {"serve", root, std::to_string(port), "--ssh",
                                       std::to_string(ssh_port)},
                                      dir, 0, fileno(log));
        std::fclose(log);
        EXPECT_TRUE(wait_until([&] { return logged().find("serving ") != std::string::npos; }));
    }
    void stop() {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        platform::wait_program(pid);
        pid = -1;
    }
    std::string logged() const { return read_file(dir + "/serve" + std::to_string(starts) + ".log"); }
    // The client's shell line: no keys of the test's user, no known hosts
    // kept; with a password, sshpass types it at SSH's password prompt.
    std::string ssh(const std::string& user, const std::string& password = {},
                    const std::string& more = {}) const {
        std::string options = "-p " + std::to_string(ssh_port) +
                              " -o StrictHostKeyChecking=no -o UserKnownHostsFile=" + dir +
                              "/known_hosts -o PubkeyAuthentication=no -o LogLevel=ERROR " + more;
        if (password.empty()) return "ssh " + options + " " + shell_quoted(user) + "@127.0.0.1";
        return "SSHPASS=" + shell_quoted(password) + " sshpass -e ssh " + options +
               " -o PreferredAuthentications=password " + shell_quoted(user) + "@127.0.0.1";
    }
};

bool pane_shows(platform::testing::TmuxPane& pane, const std::string& text) {
    return wait_until([&] { return pane.screen().find(text) != std::string::npos; });
}

// A new caller: `new`, no password asked by SSH; the login's new-character
// path; a window made smaller before the last question is told; the door
// plays; ~. hangs up. Then the character's own name and password go
// straight past the name.
TEST(ServeSsh, ACallerLogsInPlaysResizesAndLeaves) {
    if (!platform::testing::have_tmux() || !have_ssh_client()) GTEST_SKIP() << "no tmux or ssh";
    SshServed served;
    platform::testing::TmuxPane pane(served.scratch.path());
    ASSERT_TRUE(pane.start(served.scratch.path(), served.ssh("new")));
    ASSERT_TRUE(pane_shows(pane, "What is your name?")) << pane.screen() << served.logged();
    pane.type("Zed\r");
    ASSERT_TRUE(pane_shows(pane, "(Y/N)")) << pane.screen();
    pane.type("y");
    ASSERT_TRUE(pane_shows(pane, "Password (4 to 64 characters):")) << pane.screen();
    pane.type("zedzed-9\r");
    ASSERT_TRUE(pane_shows(pane, "The same again:"));
    pane.resize(70, 20);
    pane.type("zedzed-9\r");
    ASSERT_TRUE(pane_shows(pane, "(M)ale or (F)emale?"));
    pane.type("f");
    ASSERT_TRUE(pane_shows(pane, "Press Enter to play")) << pane.screen();
    EXPECT_TRUE(pane_shows(pane, "Your window is 70x20; the game draws 80x25.")) << pane.screen();
    EXPECT_TRUE(pane_shows(pane, "you get UTF-8")) << pane.screen();    // tmux's TERM
    pane.resize(80, 25);
    pane.keys("Enter");
    ASSERT_TRUE(pane_shows(pane, "HOW LONG CAN YOU HOLD IT")) << pane.screen();
    pane.keys("Enter");
    ASSERT_TRUE(pane_shows(pane, "(C)ontinue into the Forest")) << pane.screen();
    pane.type("\r~.");
    ASSERT_TRUE(wait_until([&] {
        return served.logged().find(" Zed: hung up, the door ended") != std::string::npos;
    })) << served.logged();
    EXPECT_NE(std::string::npos, served.logged().find(" s, ssh from 127.0.0.1:"));

    std::filesystem::create_directories(served.scratch.path() / "again");
    platform::testing::TmuxPane again(served.scratch.path() / "again");
    ASSERT_TRUE(again.start(served.scratch.path(), served.ssh("Zed", "zedzed-9")));
    ASSERT_TRUE(pane_shows(again, "Welcome, Zed!")) << again.screen() << served.logged();
    EXPECT_EQ(std::string::npos, again.screen().find("What is your name?"));
}

// Three wrong passwords by keyboard-interactive, as OpenSSH asks them:
// each refused and logged with the address, then the connection ends.
// A command, a subsystem: refused, no call.
TEST(ServeSsh, WrongPasswordsAndCommandsAreRefused) {
    if (!platform::testing::have_tmux() || !have_ssh_client()) GTEST_SKIP() << "no tmux or ssh";
    SshServed served;
    platform::testing::TmuxPane pane(served.scratch.path());
    ASSERT_TRUE(pane.start(served.scratch.path(), served.ssh("Bram") + "; echo ended $?"));
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(wait_until([&] {
            const std::string s = pane.screen();
            std::size_t n = 0;
            for (std::size_t at = 0; (at = s.find("Password:", at)) != std::string::npos; ++at) ++n;
            return n >= static_cast<std::size_t>(i);
        })) << pane.screen();
        pane.type("not-it-" + std::to_string(i) + "\r");
    }
    ASSERT_TRUE(pane_shows(pane, "ended 255")) << pane.screen() << served.logged();
    const std::string log = served.logged();
    EXPECT_NE(std::string::npos, log.find("refused ssh login from 127.0.0.1 port ")) << log;
    for (const char* n : {"(try 1 of 3)", "(try 2 of 3)", "(try 3 of 3)"})
        EXPECT_NE(std::string::npos, log.find(std::string("wrong password for Bram ") + n)) << log;

    const std::string run = served.ssh("Bram", SSH_BRAM_PASSWORD, "-T") + " echo hello";
    EXPECT_NE(0, std::system((run + " </dev/null >/dev/null 2>&1").c_str()));
    const std::string sftp = served.ssh("Bram", SSH_BRAM_PASSWORD, "-T -s") + " sftp";
    EXPECT_NE(0, std::system((sftp + " </dev/null >/dev/null 2>&1").c_str()));
    ASSERT_TRUE(wait_until([&] {
        return served.logged().find("Bram asked for a subsystem; refused") != std::string::npos;
    })) << served.logged();
    EXPECT_NE(std::string::npos, served.logged().find("Bram asked for a command; refused"));
    EXPECT_EQ(std::string::npos, served.logged().find("node 1 "));    // never a call
}

// The host key is made once, private, and the same after a restart; no
// password typed and no key's text is in any file but PASSWORD.DAT and the
// key's own.
TEST(ServeSsh, TheHostKeyStaysAndNoSecretLeaks) {
    if (!have_ssh_client()) GTEST_SKIP() << "no ssh";
    SshServed served;
    const std::string key_path = served.root + "ssh_host_ed25519_key";
    const std::string key = read_file(key_path);
    ASSERT_NE(std::string::npos, key.find("BEGIN OPENSSH PRIVATE KEY"));
    struct stat st {};
    ASSERT_EQ(0, ::stat(key_path.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777u);
    const std::string first = served.logged();
    const std::size_t at = first.find("ssh host key SHA256:");
    ASSERT_NE(std::string::npos, at) << first;
    const std::string fingerprint = first.substr(at + 13, first.find(' ', at + 13) - at - 13);
    EXPECT_NE(std::string::npos, first.find("made now"));
    // A caller logs in with the password and leaves; another gives a wrong one.
    if (platform::testing::have_tmux()) {
        platform::testing::TmuxPane pane(served.scratch.path());
        ASSERT_TRUE(pane.start(served.scratch.path(), served.ssh("Bram", SSH_BRAM_PASSWORD)));
        ASSERT_TRUE(pane_shows(pane, "Welcome, Bram!")) << pane.screen() << served.logged();
        pane.type("\r~.");
        EXPECT_TRUE(wait_until([&] { return served.logged().find(" Bram: hung up") != std::string::npos; }))
            << served.logged();
    }
    const std::string wrong = served.ssh("Bram", "wrong-Horse-11", "-tt");
    EXPECT_NE(0, std::system((wrong + " </dev/null >/dev/null 2>&1").c_str()));
    served.stop();
    served.start();
    EXPECT_EQ(key, read_file(key_path));
    EXPECT_NE(std::string::npos, served.logged().find("ssh host key " + fingerprint + " (ed25519"))
        << served.logged();
    EXPECT_EQ(std::string::npos, served.logged().find("made now"));
    served.stop();

    // The key's body is its lines between the armour.
    std::vector<std::string> secrets = {SSH_BRAM_PASSWORD, "wrong-Horse-11"};
    for (std::size_t a = key.find('\n') + 1, b; (b = key.find('\n', a)) != std::string::npos; a = b + 1)
        if (key.compare(a, 5, "-----") != 0 && b - a >= 16) secrets.push_back(key.substr(a, b - a));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(served.dir)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().filename().string();
        if (name == "PASSWORD.DAT" || name == "ssh_host_ed25519_key") continue;
        const std::string text = read_file(entry.path());
        for (const std::string& secret : secrets)
            EXPECT_EQ(std::string::npos, text.find(secret)) << entry.path() << " holds a secret";
    }
}

}  // namespace
}  // namespace host
