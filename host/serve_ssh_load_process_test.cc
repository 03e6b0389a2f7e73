// The load check of velmhost serve's SSH and RLogin callers (a benchmark,
// not run with the tests; scripts/bench-ssh runs it): 100 SSH callers, 50
// RLogin callers of an allowed BBS and 20 telnet callers at once through
// the real server, each entering the forest and viewing the stats screen.
// It prints key-to-screen times per transport from the same run, the
// server's processor time per key of each transport on its own, and its
// memory per caller of each; an RLogin caller from an address off the
// list gets nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "host/testing/process_figures.h"
#include "host/testing/serve_rig.h"
#include "host/testing/ssh_client.h"
#include "platform/linux_process.h"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;
using testing::free_port;
using testing::RloginClient;
using testing::SshClient;
using testing::TelnetClient;

enum class Via { SSH, RLOGIN, TELNET };
const char* const VIA_NAMES[] = {"ssh", "rlogin", "telnet"};

// One caller of any transport, working through its steps: wait for a text
// (after the last keys), then send the next keys.
struct SshLoadCaller {
    Via via = Via::TELNET;
    std::unique_ptr<SshClient> ssh;
    std::unique_ptr<RloginClient> rlogin;
    std::unique_ptr<TelnetClient> telnet;
    std::vector<std::pair<std::string, std::string>> steps;
    std::size_t step = 0, mark = 0;
    Clock::time_point sent{};
    bool timed = false;
    bool failed = false;

    std::string& data() { return ssh ? ssh->data : rlogin ? rlogin->data : telnet->data; }
    bool closed() const { return ssh ? ssh->closed : rlogin ? rlogin->closed : telnet->closed; }
    void pump() { ssh ? ssh->pump() : rlogin ? rlogin->pump() : telnet->pump(); }
    void type(const std::string& k) {
        if (ssh) ssh->type(k);
        else if (rlogin) rlogin->send(k);
        else telnet->type(k);
    }
};

// Moves the callers on until each is done; key-to-screen times of the
// timed steps, by transport.
void ssh_load_run(std::vector<SshLoadCaller*> callers, std::vector<double> ms[3]) {
    for (bool busy = true; busy;) {
        busy = false;
        for (SshLoadCaller* c : callers) {
            if (c->failed || c->step >= c->steps.size()) continue;
            busy = true;
            c->pump();
            const std::string& want = c->steps[c->step].first;
            const std::string got = platform::testing::without_sequences(c->data().substr(c->mark));
            const Clock::time_point now = Clock::now();
            if (got.find(want) != std::string::npos) {
                if (c->timed) ms[static_cast<int>(c->via)].push_back(
                    std::chrono::duration<double, std::milli>(now - c->sent).count());
                c->mark = c->data().size();
                const std::string& keys = c->steps[c->step].second;
                if (!keys.empty()) c->type(keys);
                c->sent = now;
                c->timed = !keys.empty();
                ++c->step;
            } else if (c->closed() || now - c->sent > std::chrono::seconds(90)) {
                c->failed = true;
                std::fprintf(stderr, "a %s caller stuck waiting for \"%s\": %s\n",
                             VIA_NAMES[static_cast<int>(c->via)], want.c_str(),
                             got.substr(got.size() > 300 ? got.size() - 300 : 0).c_str());
            }
        }
        platform::wait_readable({}, 1);
    }
}

// The stats screen and back, `rounds` times, from where the caller is.
void ssh_load_stats_rounds(SshLoadCaller& c, int rounds) {
    c.steps.clear();
    for (int k = 0; k < rounds; ++k) {
        c.steps.push_back({"", "v"});
        c.steps.push_back({"MoRE", "\r"});
        c.steps.push_back({"(V)iew your Stats", ""});
    }
    c.step = 0;
    c.mark = c.data().size();
    c.sent = Clock::now();
    c.timed = false;
}

struct SshLoadServer {
    platform::testing::TempDir scratch{"glombery-ssh-load"};
    std::string dir = scratch.path().string() + "/bbs";
    int port = free_port(), ssh_port = free_port(), rlogin_port = free_port();
    int pid = -1;
    FILE* log = nullptr;

    SshLoadServer() {
        const std::string velmhost = platform::testing::built_program("velmhost");
        EXPECT_EQ(0, platform::wait_program(
                         platform::spawn_program(velmhost, {"init", dir}, scratch.path().string())));
        log = std::fopen((scratch.path().string() + "/serve.log").c_str(), "w");
        pid = platform::spawn_program(
            velmhost,
            {"serve", "--ssh", std::to_string(ssh_port), "--rlogin", std::to_string(rlogin_port),
             "--rlogin-allow", "127.0.0.1", dir, std::to_string(port)},
            scratch.path().string(), 0, fileno(log));
        platform::wait_readable({}, 500);
    }
    ~SshLoadServer() {
        ::kill(pid, SIGTERM);
        platform::wait_program(pid);
        std::fclose(log);
    }
};

// Callers of one transport, connected up to their first question (a
// name, or for RLogin the terminal): no password hashed yet, so the
// server's memory then is what their connections cost.
std::vector<SshLoadCaller> ssh_load_connect(const SshLoadServer& srv, Via via, int n) {
    std::vector<SshLoadCaller> callers(static_cast<std::size_t>(n));
    std::vector<SshLoadCaller*> all;
    for (int i = 0; i < n; ++i) {
        SshLoadCaller& c = callers[static_cast<std::size_t>(i)];
        c.via = via;
        char name[32];
        std::snprintf(name, sizeof name, "%s %03d", via == Via::SSH ? "Ssh" : via == Via::RLOGIN ? "Rlo" : "Tel", i + 1);
        if (via == Via::RLOGIN) {
            c.rlogin = std::make_unique<RloginClient>();
            c.rlogin->connect_from("127.0.0.1", srv.rlogin_port);
            c.rlogin->handshake("[bench]" + std::string(name), "xterm/38400");
        } else if (via == Via::SSH) {
            c.ssh = std::make_unique<SshClient>();
            if (!c.ssh->open(srv.ssh_port, "new")) std::fprintf(stderr, "ssh: %s\n", c.ssh->problem.c_str());
        } else {
            c.telnet = std::make_unique<TelnetClient>();
            c.telnet->terminal_type = "xterm-256color";
            c.telnet->fd = platform::tcp_connect_local(srv.port);
            platform::set_nonblocking(c.telnet->fd, true);
        }
        c.steps = {{via == Via::RLOGIN ? "Press Enter to play" : "What is your name?", ""}};
        c.sent = Clock::now();
        all.push_back(&c);
    }
    std::vector<double> ignored[3];
    ssh_load_run(all, ignored);
    return callers;
}

// On from the first question into the door's forest.
void ssh_load_enter(std::vector<SshLoadCaller>& callers) {
    std::vector<SshLoadCaller*> all;
    int i = 0;
    for (SshLoadCaller& c : callers) {
        char name[32];
        std::snprintf(name, sizeof name, "%s %03d", c.via == Via::SSH ? "Ssh" : "Tel", ++i);
        c.steps.clear();
        if (c.via != Via::RLOGIN)
            c.steps = {{"", std::string(name) + "\r"}, {"(Y/N)", "y"},
                       {"Password (4", "pw-load-1\r"}, {"same again", "pw-load-1\r"},
                       {"(M)ale", "m"}, {"Press Enter to play", "\r"}};
        else
            c.steps = {{"", "\r"}};
        c.steps.push_back({"HOW LONG CAN YOU HOLD IT", "\r"});
        c.steps.push_back({"(C)ontinue into the Forest", "c"});
        c.steps.push_back({"(V)iew your Stats", ""});
        c.step = 0;
        c.mark = c.data().size();
        c.sent = Clock::now();
        all.push_back(&c);
    }
    std::vector<double> ignored[3];
    ssh_load_run(all, ignored);
}

TEST(ServeSshLoad, DISABLED_HundredSshAndFiftyRloginCallersBesideTelnet) {
    constexpr int SSH = 100, RLOGIN = 50, TELNET = 20, ROUNDS = 5;
    SshLoadServer srv;
    const int counts[3] = {SSH, RLOGIN, TELNET};
    std::vector<SshLoadCaller> groups[3];
    long rss[4] = {testing::rss_kib(srv.pid)};
    for (Via via : {Via::TELNET, Via::RLOGIN, Via::SSH}) {
        const int v = static_cast<int>(via);
        groups[v] = ssh_load_connect(srv, via, counts[v]);
        rss[3 - v] = testing::rss_kib(srv.pid);
    }
    // Each transport's memory: what the server grew by as its callers came.
    const long grew[3] = {rss[3] - rss[2], rss[2] - rss[1], rss[1] - rss[0]};
    for (int v = 0; v < 3; ++v)
        std::printf("server memory per %s caller at its first question: %.1f KiB\n",
                    VIA_NAMES[v], static_cast<double>(grew[v]) / counts[v]);
    for (int v = 0; v < 3; ++v) {
        ssh_load_enter(groups[v]);
        int in = 0;
        for (SshLoadCaller& c : groups[v]) in += !c.failed;
        std::printf("%s callers in the forest: %d of %d\n", VIA_NAMES[v], in, counts[v]);
        EXPECT_EQ(counts[v], in);
    }

    // Everybody at once.
    std::vector<SshLoadCaller*> all;
    for (auto& g : groups)
        for (SshLoadCaller& c : g) {
            ssh_load_stats_rounds(c, ROUNDS);
            all.push_back(&c);
        }
    std::vector<double> ms[3];
    ssh_load_run(all, ms);
    for (int v = 0; v < 3; ++v)
        std::printf("key to whole screen, %-6s (all at once): %s\n", VIA_NAMES[v],
                    testing::percentiles(ms[v]).c_str());

    // Each transport alone: the server's processor time per key.
    for (int v = 0; v < 3; ++v) {
        std::vector<SshLoadCaller*> some;
        for (SshLoadCaller& c : groups[v]) {
            ssh_load_stats_rounds(c, ROUNDS);
            some.push_back(&c);
        }
        std::vector<double> alone[3];
        const std::int64_t before = testing::cpu_ns(srv.pid);
        ssh_load_run(some, alone);
        const double keys = static_cast<double>(alone[v].size());
        std::printf("server processor time per key, %-6s: %.1f us (%zu keys; key to screen %s)\n",
                    VIA_NAMES[v], (testing::cpu_ns(srv.pid) - before) / 1e3 / std::max(1.0, keys),
                    alone[v].size(), testing::percentiles(alone[v]).c_str());
    }

    // A BBS off the list gets nothing.
    RloginClient stranger;
    ASSERT_TRUE(stranger.connect_from("127.0.0.2", srv.rlogin_port));
    stranger.handshake("Intruder", "ansi/38400");
    for (int i = 0; i < 200 && !stranger.closed; ++i) {
        platform::wait_readable({stranger.fd}, 10);
        stranger.pump();
    }
    std::printf("an RLogin caller from 127.0.0.2: %s\n",
                stranger.closed && stranger.data.empty() && !stranger.answered ? "closed, nothing sent"
                                                                               : "ANSWERED");
    EXPECT_TRUE(stranger.closed && stranger.data.empty() && !stranger.answered);
}

}  // namespace
}  // namespace host
