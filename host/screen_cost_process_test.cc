// The cost of a screen through velmhost serve (a benchmark, not run with
// the tests; scripts/bench-screen runs it):
//   - one caller alternating V (the stats screen) and Enter (the forest
//     menu), over telnet for an ANSI terminal (code page 437 untouched) and
//     an xterm (UTF-8), over the web terminal's WebSocket, over SSH and
//     over RLogin: processor time per key of the server and of the door,
//     from the scheduler's record, with the bytes per key (the screen as
//     the caller's terminal gets it, the transport's framing taken off);
//   - the floor: the same figures for the least relay this machine allows
//     (a process moving bytes between a loopback TCP caller and a door's
//     socketpair with read and send), measured in the same sitting;
//   - a burst: N callers, each at the forest menu, pressing a key at the
//     same moment, several rounds; the key-to-screen times (p50, p99)
//     beside the bound N x (door + server CPU per key) / cores.
// BENCH_KEYS (400), BENCH_BURSTS ("50 255") and BENCH_ROUNDS (4) set the
// sizes.
#include <dirent.h>
#include <sched.h>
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
#include "host/testing/relay_floor.h"
#include "host/testing/serve_rig.h"
#include "host/testing/transport_caller.h"
#include "platform/linux_process.h"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;
using testing::Transport;
using testing::TransportCaller;
using testing::cpu_ns;

const std::string MENU = "(V)iew your Stats";

int env_number(const char* name, int fallback) {
    const char* v = std::getenv(name);
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : fallback;
}

// The processors this process may run on (one under `taskset -c 0`).
int usable_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) return static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN));
    return CPU_COUNT(&set);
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

// velmhost serve on a fresh demo installation, taking telnet callers and
// those of `via` on a port of its own (`caller_port`).
struct ServeProcess {
    platform::testing::TempDir scratch{"glombery-cost"};
    int port = testing::free_port();
    int caller_port = port;
    int pid = -1;
    FILE* log = nullptr;

    explicit ServeProcess(Transport via = Transport::TELNET) {
        const std::string dir = scratch.path().string() + "/bbs";
        const std::string velmhost = platform::testing::built_program("velmhost");
        log = std::fopen((scratch.path().string() + "/serve.log").c_str(), "w");
        platform::wait_program(
            platform::spawn_program(velmhost, {"init", dir}, scratch.path().string(), 0, fileno(log)));
        std::vector<std::string> args = {"serve"};
        if (via != Transport::TELNET) caller_port = testing::free_port();
        const std::string other = std::to_string(caller_port);
        if (via == Transport::WEB) args.insert(args.end(), {"--web", other});
        if (via == Transport::SSH) args.insert(args.end(), {"--ssh", other});
        if (via == Transport::RLOGIN)
            args.insert(args.end(), {"--rlogin", other, "--rlogin-allow", "127.0.0.1"});
        args.insert(args.end(), {dir, std::to_string(port)});
        pid = platform::spawn_program(velmhost, args, scratch.path().string(), 0, fileno(log));
    }
    ~ServeProcess() {
        ::kill(pid, SIGTERM);
        platform::wait_program(pid);
        std::fclose(log);
    }
};

// One caller: the text it waits for from `mark` on, and when it sent.
struct Caller {
    TransportCaller link;
    std::size_t mark = 0;
    std::vector<std::pair<std::string, std::string>> steps;   // wait for, then send
    std::size_t step = 0;
    Clock::time_point sent{};
    bool failed = false;

    bool done() const { return failed || step >= steps.size(); }
    bool sees(const std::string& text) {
        return platform::testing::without_sequences(std::string_view(link.data()).substr(mark)).find(text) !=
               std::string::npos;
    }
    void send(const std::string& keys) {
        mark = link.data().size();
        link.type(keys);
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
                fds.push_back(c->link.fd());
                live.push_back(c.get());
            }
        if (live.empty()) return;
        const std::vector<bool> ready = platform::wait_readable(fds, 100);
        const Clock::time_point now = Clock::now();
        for (std::size_t i = 0; i < live.size(); ++i) {
            Caller& c = *live[i];
            if (ready[i] || c.link.reads_ahead()) c.link.pump();
            if (c.sees(c.steps[c.step].first)) {
                arrived(c, now);
                c.send(c.steps[c.step++].second);
            } else if (c.link.closed() || now > give_up) {
                c.failed = true;
                std::fprintf(stderr, "a %s caller stuck waiting for \"%s\"\n",
                             testing::transport_name(c.link.via), c.steps[c.step].first.c_str());
            }
        }
    }
}

// A caller of `via` once the server listens (for RLogin, `user` is who the
// BBS hands over); its first step waits for the first question.
std::unique_ptr<Caller> connect(int port, Transport via, const std::string& terminal,
                                const std::string& user = {}) {
    auto c = std::make_unique<Caller>();
    for (int t = 0; t < 400 && !c->link.open(via, port, terminal, user); ++t)
        platform::wait_readable({}, 25);
    return c;
}

// A new character's way from the first question to the forest menu.
std::vector<std::pair<std::string, std::string>> forest_steps(Transport via, const std::string& name) {
    std::vector<std::pair<std::string, std::string>> steps;
    if (via != Transport::RLOGIN)
        steps = {{"What is your name?", name + "\r"},
                 {"(Y/N)", "y"},
                 {"Password (4", "pw-cost-1\r"},
                 {"same again", "pw-cost-1\r"},
                 {"(M)ale", "m"}};
    if (via != Transport::WEB) steps.push_back({"Press Enter to play", "\r"});
    steps.insert(steps.end(), {{"HOW LONG CAN YOU HOLD IT", "\r"},
                               {"(C)ontinue into the Forest", "c"},
                               {MENU, ""}});
    return steps;
}

// A new character each: from the login to the forest menu.
bool into_forest(std::vector<std::unique_ptr<Caller>>& callers, const std::string& prefix) {
    for (std::size_t i = 0; i < callers.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%s %03zu", prefix.c_str(), i + 1);
        callers[i]->steps = forest_steps(callers[i]->link.via, name);
    }
    run_steps(callers, [](Caller&, Clock::time_point) {}, 600);
    for (auto& c : callers)
        if (c->failed) return false;
    platform::wait_readable({}, 500);   // the menus settle
    for (auto& c : callers) c->link.pump();
    return true;
}

struct PerKey {
    double server_us = 0, door_us = 0, bytes = 0;
};

// A row of the one-caller table: who calls, over what.
struct CostRow {
    const char* label;
    Transport via;
    const char* terminal;
};

PerKey one_caller(const CostRow& row, int keys) {
    ServeProcess serve(row.via);
    std::vector<std::unique_ptr<Caller>> callers;
    callers.push_back(connect(serve.caller_port, row.via, row.terminal, "[bench]Cost 001"));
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
    const std::size_t bytes0 = c.link.data().size();
    run_steps(callers, [](Caller&, Clock::time_point) {});
    if (c.failed) return k;
    const double n = keys;
    k.server_us = static_cast<double>(cpu_ns(serve.pid) - server0) / 1000.0 / n;
    k.door_us = static_cast<double>(cpu_of_all(doors) - door0) / 1000.0 / n;
    k.bytes = static_cast<double>(c.link.data().size() - bytes0) / n;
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
    for (int i = 0; i < n; ++i) callers.push_back(connect(serve.port, Transport::TELNET, i % 2 ? "ANSI" : "xterm"));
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
        for (auto& c : callers) c->link.pump();
    }
    const int cores = usable_cores();
    const double bound_ms = n * cpu_per_key_us / 1000.0 / static_cast<double>(cores);
    const double keys = static_cast<double>(n) * rounds;
    std::printf("burst %3d callers (%d in the forest after %.0f s), %d rounds: key to screen "
                "p50 %.1f ms, p99 %.1f ms, max %.1f ms; bound %.1f ms (%d x %.0f us / %d cores); "
                "p99 / bound %.2f (target 1.5); CPU per key in the burst %.0f us\n",
                n, static_cast<int>(doors.size()), login_s, rounds, quantile(ms, 0.5),
                quantile(ms, 0.99), quantile(ms, 1.0), bound_ms, n, cpu_per_key_us, cores,
                quantile(ms, 0.99) / bound_ms, static_cast<double>(cpu) / 1000.0 / keys);
    EXPECT_EQ(static_cast<std::size_t>(keys), ms.size());
}

void print_cost_row(const char* label, const PerKey& k) {
    std::printf("%-13s %14.1f %14.1f %10.0f %16.1f\n", label, k.server_us, k.door_us, k.bytes,
                k.server_us * 1024.0 / k.bytes);
}

// The one-caller table, each transport and then the floor; the telnet
// rows' CPU per key (server and door), which the bursts' bound takes.
double cost_table(int keys) {
    std::printf("serve: one caller, %d keys, V and Enter in turn, internal UART driver "
                "(target: server 20 us of CPU a key)\n", keys);
    std::printf("%-13s %14s %14s %10s %16s\n", "caller", "server us/key", "door us/key",
                "bytes/key", "server us/KiB");
    const CostRow rows[] = {{"telnet ANSI", Transport::TELNET, "ANSI"},
                            {"telnet xterm", Transport::TELNET, "xterm"},
                            {"web", Transport::WEB, "xterm"},
                            {"ssh xterm", Transport::SSH, "xterm"},
                            {"rlogin xterm", Transport::RLOGIN, "xterm"}};
    double telnet_cpu = 0, telnet_bytes = 0;
    for (const CostRow& row : rows) {
        const PerKey k = one_caller(row, keys);
        EXPECT_GT(k.bytes, 0) << row.label;
        if (k.bytes <= 0) continue;
        print_cost_row(row.label, k);
        if (row.via != Transport::TELNET) continue;
        telnet_cpu += (k.server_us + k.door_us) / 2;
        telnet_bytes += k.bytes / 2;
    }
    // The floor: as many bytes a key as telnet's screens, more keys for a
    // steadier figure (they cost little).
    const int floor_keys = std::max(keys, 2000);
    const auto screen = static_cast<std::size_t>(std::max(telnet_bytes, 1.0) + 0.5);
    const testing::FloorCost floor = testing::relay_floor(floor_keys, screen);
    EXPECT_GE(floor.relay_us, 0) << "the floor's relay did not run";
    if (floor.relay_us >= 0)
        print_cost_row("floor", {floor.relay_us, floor.door_us, static_cast<double>(screen)});
    std::printf("floor: the least relay this machine allows, measured now: a process polling a\n"
                "  loopback TCP caller and a door's socketpair, moving bytes with read and send\n"
                "  (%d keys, a fixed %zu-byte screen each)\n", floor_keys, screen);
    return telnet_cpu;
}

TEST(ScreenCost, DISABLED_ServerAndDoorPerKeyAndBursts) {
    const double telnet_cpu = cost_table(env_number("BENCH_KEYS", 400));
    std::istringstream sizes(std::getenv("BENCH_BURSTS") ? std::getenv("BENCH_BURSTS") : "50 255");
    const int rounds = env_number("BENCH_ROUNDS", 4);
    for (int n; sizes >> n;)
        if (n > 0) burst(n, rounds, telnet_cpu);
}

}  // namespace
}  // namespace host
