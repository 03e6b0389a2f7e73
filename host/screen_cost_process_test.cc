// The cost of a screen through velmhost serve (a benchmark, not run with
// the tests; scripts/bench runs it):
//   - one telnet caller alternating V (the stats screen) and Enter (the
//     forest menu), for an ANSI terminal (code page 437 untouched) and an
//     xterm (UTF-8): processor time per key of the server and of the door,
//     from the scheduler's record, with the bytes per key;
//   - a burst: N callers, each at the forest menu, pressing a key at the
//     same moment, several rounds; the key-to-screen times (p50, p99)
//     beside the bound N x (door + server CPU per key) / cores.
// BENCH_KEYS (400), BENCH_BURSTS ("50 255") and BENCH_ROUNDS (4) set the
// sizes.
#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "host/testing/process_figures.h"
#include "host/testing/serve_rig.h"
#include "platform/linux_process.h"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;
using testing::TelnetClient;
using testing::cpu_ns;

const std::string MENU = "(V)iew your Stats";

int env_number(const char* name, int fallback) {
    const char* v = std::getenv(name);
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : fallback;
}

// The processes whose parent is `parent` (the server's doors).
std::vector<int> doors_of(int parent) {
    std::vector<int> out;
    DIR* d = ::opendir("/proc");
    if (!d) return out;
    while (dirent* e = ::readdir(d)) {
        const int pid = std::atoi(e->d_name);
        if (pid <= 0) continue;
        const std::string stat = platform::testing::read_file("/proc/" + std::to_string(pid) + "/stat");
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 2));
        char state = 0;
        int ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent) out.push_back(pid);
    }
    ::closedir(d);
    return out;
}

long long cpu_of_all(const std::vector<int>& pids) {
    long long sum = 0;
    for (int pid : pids) sum += cpu_ns(pid);
    return sum;
}

// velmhost serve on a fresh demo installation.
struct ServeProcess {
    platform::testing::TempDir scratch{"glombery-cost"};
    int port = testing::free_port();
    int pid = -1;
    FILE* log = nullptr;

    ServeProcess() {
        const std::string dir = scratch.path().string() + "/bbs";
        const std::string velmhost = platform::testing::built_program("velmhost");
        log = std::fopen((scratch.path().string() + "/serve.log").c_str(), "w");
        platform::wait_program(
            platform::spawn_program(velmhost, {"init", dir}, scratch.path().string(), 0, fileno(log)));
        pid = platform::spawn_program(velmhost, {"serve", dir, std::to_string(port)},
                                      scratch.path().string(), 0, fileno(log));
    }
    ~ServeProcess() {
        ::kill(pid, SIGTERM);
        platform::wait_program(pid);
        std::fclose(log);
    }
};

// One caller: the text it waits for from `mark` on, and when it sent.
struct Caller {
    TelnetClient tc;
    std::size_t mark = 0;
    std::vector<std::pair<std::string, std::string>> steps;   // wait for, then send
    std::size_t step = 0;
    Clock::time_point sent{};
    bool failed = false;

    bool done() const { return failed || step >= steps.size(); }
    bool sees(const std::string& text) const {
        return platform::testing::without_sequences(std::string_view(tc.data).substr(mark)).find(text) !=
               std::string::npos;
    }
    void send(const std::string& keys) {
        mark = tc.data.size();
        tc.type(keys);
        sent = Clock::now();
    }
};

// Moves every caller through its steps; `arrived` is told of each caller
// that has seen what it waited for (before it sends the next keys).
void run_steps(std::vector<std::unique_ptr<Caller>>& callers,
               const std::function<void(Caller&, Clock::time_point)>& arrived, int limit_s = 120) {
    const Clock::time_point give_up = Clock::now() + std::chrono::seconds(limit_s);
    for (;;) {
        std::vector<int> fds;
        std::vector<Caller*> live;
        for (auto& c : callers)
            if (!c->done()) {
                fds.push_back(c->tc.fd);
                live.push_back(c.get());
            }
        if (live.empty()) return;
        const std::vector<bool> ready = platform::wait_readable(fds, 100);
        const Clock::time_point now = Clock::now();
        for (std::size_t i = 0; i < live.size(); ++i) {
            Caller& c = *live[i];
            if (ready[i]) c.tc.pump();
            if (c.sees(c.steps[c.step].first)) {
                arrived(c, now);
                c.send(c.steps[c.step++].second);
            } else if (c.tc.closed || now > give_up) {
                c.failed = true;
                std::fprintf(stderr, "caller stuck waiting for \"%s\"\n", c.steps[c.step].first.c_str());
            }
        }
    }
}

std::unique_ptr<Caller> connect(int port, const std::string& terminal) {
    auto c = std::make_unique<Caller>();
    c->tc.terminal_type = terminal;
    for (int t = 0; t < 400 && c->tc.fd < 0; ++t) {
        c->tc.fd = platform::tcp_connect_local(port);
        if (c->tc.fd < 0) platform::wait_readable({}, 25);
    }
    if (c->tc.fd >= 0) platform::set_nonblocking(c->tc.fd, true);
    return c;
}

// A new character each: from the login to the forest menu.
bool into_forest(std::vector<std::unique_ptr<Caller>>& callers, const std::string& prefix) {
    for (std::size_t i = 0; i < callers.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%s %03zu", prefix.c_str(), i + 1);
        callers[i]->steps = {{"What is your name?", std::string(name) + "\r"},
                             {"(Y/N)", "y"},
                             {"Password (4", "pw-cost-1\r"},
                             {"same again", "pw-cost-1\r"},
                             {"(M)ale", "m"},
                             {"Press Enter to play", "\r"},
                             {"HOW LONG CAN YOU HOLD IT", "\r"},
                             {"(C)ontinue into the Forest", "c"},
                             {MENU, ""}};
    }
    run_steps(callers, [](Caller&, Clock::time_point) {}, 600);
    for (auto& c : callers)
        if (c->failed) return false;
    platform::wait_readable({}, 500);   // the menus settle
    for (auto& c : callers) c->tc.pump();
    return true;
}

struct PerKey {
    double server_us = 0, door_us = 0, bytes = 0;
};

PerKey one_caller(const std::string& terminal, int keys) {
    ServeProcess serve;
    std::vector<std::unique_ptr<Caller>> callers;
    callers.push_back(connect(serve.port, terminal));
    PerKey k;
    if (!into_forest(callers, "Cost")) return k;
    const std::vector<int> doors = doors_of(serve.pid);
    Caller& c = *callers[0];
    c.steps.clear();
    for (int i = 0; i < keys; ++i) c.steps.push_back(i % 2 == 0 ? std::pair{MENU, "v"} : std::pair{"MoRE", "\r"});
    c.steps.push_back({MENU, ""});
    c.steps.front().first = "";         // at the menu already
    c.step = 0;
    const long long server0 = cpu_ns(serve.pid), door0 = cpu_of_all(doors);
    const std::size_t bytes0 = c.tc.data.size();
    run_steps(callers, [](Caller&, Clock::time_point) {});
    const double n = keys;
    k.server_us = static_cast<double>(cpu_ns(serve.pid) - server0) / 1000.0 / n;
    k.door_us = static_cast<double>(cpu_of_all(doors) - door0) / 1000.0 / n;
    k.bytes = static_cast<double>(c.tc.data.size() - bytes0) / n;
    return k;
}

double quantile(std::vector<double> v, double q) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

// N callers at the menu press V (then Enter, in turn) at the same moment.
void burst(int n, int rounds, double cpu_per_key_us) {
    ServeProcess serve;
    std::vector<std::unique_ptr<Caller>> callers;
    for (int i = 0; i < n; ++i) callers.push_back(connect(serve.port, i % 2 ? "ANSI" : "xterm"));
    const Clock::time_point t0 = Clock::now();
    if (!into_forest(callers, "Burst")) {
        ADD_FAILURE() << "not every caller of the burst reached the forest";
        return;
    }
    const double login_s = std::chrono::duration<double>(Clock::now() - t0).count();
    const std::vector<int> doors = doors_of(serve.pid);
    std::vector<double> ms;
    long long cpu = 0;
    for (int r = 0; r < rounds; ++r) {
        const bool stats = r % 2 == 0;
        const long long cpu0 = cpu_ns(serve.pid) + cpu_of_all(doors);
        for (auto& c : callers) {
            c->steps = {{stats ? "MoRE" : MENU, ""}};
            c->step = 0;
            c->send(stats ? "v" : "\r");
        }
        run_steps(callers, [&ms](Caller& c, Clock::time_point at) {
            ms.push_back(std::chrono::duration<double, std::milli>(at - c.sent).count());
        });
        cpu += cpu_ns(serve.pid) + cpu_of_all(doors) - cpu0;
        platform::wait_readable({}, 300);
        for (auto& c : callers) c->tc.pump();
    }
    const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    const double bound_ms = n * cpu_per_key_us / 1000.0 / static_cast<double>(cores);
    const double keys = static_cast<double>(n) * rounds;
    std::printf("burst %3d callers (%d in the forest after %.0f s), %d rounds: key to screen "
                "p50 %.1f ms, p99 %.1f ms, max %.1f ms; bound %.1f ms (%d x %.0f us / %ld cores); "
                "p99 / bound %.2f (target 1.5); CPU per key in the burst %.0f us\n",
                n, static_cast<int>(doors.size()), login_s, rounds, quantile(ms, 0.5),
                quantile(ms, 0.99), quantile(ms, 1.0), bound_ms, n, cpu_per_key_us, cores,
                quantile(ms, 0.99) / bound_ms, static_cast<double>(cpu) / 1000.0 / keys);
    EXPECT_EQ(static_cast<std::size_t>(keys), ms.size());
}

TEST(ScreenCost, DISABLED_ServerAndDoorPerKeyAndBursts) {
    const int keys = env_number("BENCH_KEYS", 400);
    std::printf("serve: one caller, %d keys, V and Enter in turn, internal UART driver "
                "(target: server 20 us of CPU a key)\n", keys);
    std::printf("%-9s %14s %14s %10s %16s\n", "terminal", "server us/key", "door us/key",
                "bytes/key", "server us/KiB");
    double both = 0;
    for (const char* terminal : {"ANSI", "xterm"}) {
        const PerKey k = one_caller(terminal, keys);
        ASSERT_GT(k.bytes, 0) << terminal;
        std::printf("%-9s %14.1f %14.1f %10.0f %16.1f\n", terminal, k.server_us, k.door_us, k.bytes,
                    k.server_us * 1024.0 / k.bytes);
        both += (k.server_us + k.door_us) / 2;
    }
    std::istringstream sizes(std::getenv("BENCH_BURSTS") ? std::getenv("BENCH_BURSTS") : "50 255");
    const int rounds = env_number("BENCH_ROUNDS", 4);
    for (int n; sizes >> n;)
        if (n > 0) burst(n, rounds, both);
}

}  // namespace
}  // namespace host
