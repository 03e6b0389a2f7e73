// Benchmarks of waiting remote doors, with and without a sysop watching;
// not part of the test run (they take real minutes). scripts/bench runs
// them and prints, for 1 and for BENCH_DOORS (255) doors waiting at a
// prompt over BENCH_SECONDS (30):
//   - processor use (from /proc/PID/schedstat), all doors together and
//     per door, as a share of one core;
//   - resident and unshared memory per door (Rss, Private_* of
//     /proc/PID/smaps_rollup);
// then, with a sysop console attached to one of the doors:
//   - that door's processor use while it waits;
//   - from a sysop's key to the caller's first answering byte, and to the
//     changed screen at the sysop;
//   - from a caller's key to the changed screen at the sysop;
//   - the write calls of the door for one whole screen (caller and sysop).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "formats/testing/make_player.h"
#include "platform/linux_sysop.h"
#include "platform/testing/shell.h"
#include "platform/testing/temp_dir.h"

namespace sysop {
namespace {

using Clock = std::chrono::steady_clock;
using platform::testing::read_file;
using platform::testing::write_file;

int env_int(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

long long cpu_ns(pid_t pid) {
    std::string s = read_file("/proc/" + std::to_string(pid) + "/schedstat");
    return s.empty() ? 0 : std::stoll(s);
}

long write_calls(pid_t pid) {
    std::string io = read_file("/proc/" + std::to_string(pid) + "/io");
    std::size_t at = io.find("syscw:");
    return at == std::string::npos ? -1 : std::stol(io.substr(at + 6));
}

// A field of smaps_rollup in kB.
long smaps_kb(const std::string& rollup, const char* field) {
    std::size_t at = rollup.find(std::string(field) + ":");
    return at == std::string::npos ? 0 : std::stol(rollup.substr(at + std::strlen(field) + 1));
}

struct Door {
    pid_t pid = -1;
    int in_fd = -1, out_fd = -1;
    std::string received;
};

struct Fleet {
    platform::testing::TempDir scratch{"glombery-bench"};
    std::filesystem::path prog = scratch.path() / "door";
    std::filesystem::path host = scratch.path() / "velm";
    std::vector<Door> doors;

    explicit Fleet(int n) {
        std::filesystem::create_directories(prog);
        std::filesystem::create_directories(host);
        std::filesystem::copy_file(platform::testing::built_program("glombery"), prog / "glombery");
        write_file(prog / "GLOMBERY.CFG", host.string() + "/\r\nBench BBS\r\nOld\r\nOak\r\n`$Oak\r\n");
        write_file(host / "PLAYER.DAT", formats::encode_player(formats::testing::make_player("Bram")));
        write_file(host / "MARBARD.DAT", "3\r\n");
        write_file(host / "LogNow.txt", "");
        for (int node = 1; node <= n; ++node) {
            write_file(host / ("INFO." + std::to_string(node)),
                       "0\r\n3\r\n3\r\nFAIRY NO\r\n60\r\n0\r\nBRAM\r\nBRAMBLE\r\n1\r\n38400\r\n0\r\n");
            write_file(host / ("NODE" + std::to_string(node) + ".DAT"), "");
        }
        ::signal(SIGPIPE, SIG_IGN);
        for (int node = 1; node <= n; ++node) doors.push_back(start(node));
    }
    ~Fleet() {
        for (Door& d : doors) {
            ::kill(d.pid, SIGKILL);
            ::waitpid(d.pid, nullptr, 0);
            ::close(d.in_fd);
            ::close(d.out_fd);
        }
    }

    Door start(int node) {
        Door d;
        int in_pipe[2], out_pipe[2];
        if (::pipe(in_pipe) != 0 || ::pipe(out_pipe) != 0) return d;
        d.pid = ::fork();
        if (d.pid == 0) {
            ::dup2(in_pipe[0], 0);
            ::dup2(out_pipe[1], 1);
            for (int fd = 3; fd < 1024; ++fd) ::close(fd);
            if (::chdir(prog.c_str()) != 0) ::_exit(127);
            std::string exe = (prog / "glombery").string();
            std::string arg = std::to_string(node);
            ::execl(exe.c_str(), exe.c_str(), arg.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in_pipe[0]);
        ::close(out_pipe[1]);
        d.in_fd = in_pipe[1];
        d.out_fd = out_pipe[0];
        return d;
    }

    // Reads every door's output until each has shown `text` after `from`.
    bool all_see(const char* text, std::size_t from, int timeout_s) {
        const auto end = Clock::now() + std::chrono::seconds(timeout_s);
        for (;;) {
            bool all = true;
            for (Door& d : doors) {
                pump(d, 0);
                if (d.received.find(text, from) == std::string::npos) all = false;
            }
            if (all) return true;
            if (Clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    static void pump(Door& d, int timeout_ms) {
        struct pollfd p{d.out_fd, POLLIN, 0};
        while (::poll(&p, 1, timeout_ms) > 0) {
            char buf[16384];
            ssize_t n = ::read(d.out_fd, buf, sizeof buf);
            if (n <= 0) return;
            d.received.append(buf, static_cast<std::size_t>(n));
            timeout_ms = 0;
        }
    }
};

struct Cost {
    double cpu_percent = 0;         // all doors, of one core
    double rss_mib = 0, private_mib = 0;   // per door
};

Cost measure_idle(Fleet& f, int seconds) {
    std::vector<long long> before;
    for (Door& d : f.doors) before.push_back(cpu_ns(d.pid));
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double wall_ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    Cost c;
    long long used = 0;
    for (std::size_t i = 0; i < f.doors.size(); ++i) {
        used += cpu_ns(f.doors[i].pid) - before[i];
        std::string rollup = read_file("/proc/" + std::to_string(f.doors[i].pid) + "/smaps_rollup");
        c.rss_mib += smaps_kb(rollup, "Rss") / 1024.0;
        c.private_mib += (smaps_kb(rollup, "Private_Clean") + smaps_kb(rollup, "Private_Dirty")) / 1024.0;
    }
    c.cpu_percent = 100.0 * static_cast<double>(used) / wall_ns;
    c.rss_mib /= static_cast<double>(f.doors.size());
    c.private_mib /= static_cast<double>(f.doors.size());
    return c;
}

void print_cost(const char* what, std::size_t doors, const Cost& c) {
    std::printf("%-34s %4zu doors: %8.4f%% of a core (%.5f%% each), %.2f MiB resident, %.2f MiB unshared each\n",
                what, doors, c.cpu_percent, c.cpu_percent / static_cast<double>(doors), c.rss_mib,
                c.private_mib);
}

// A console attached to a door, measuring from its side.
struct Watcher {
    platform::LinuxSysopClient client;
    bool ok = false;
    explicit Watcher(const std::filesystem::path& prog, int node) {
        std::string problem;
        for (const platform::SysopSocket& s : platform::sysop_find_sockets(prog.string() + "/"))
            if (s.node == node && client.connect(s.path, problem)) ok = true;
        if (!ok) return;
        client.send(platform::sysop_frame(platform::SysopType::HELLO, "\x02"));
        platform::SysopMessage m;
        ok = client.wait_message(m, 5000) == platform::SysopTake::MESSAGE &&
             m.type == platform::SysopType::ATTACHED;
    }
    // Takes screens until one arrives; how long that took, in ms (-1: none).
    double next_screen_ms(Clock::time_point since, int timeout_ms = 3000) {
        platform::SysopMessage m;
        while (client.wait_message(m, timeout_ms) == platform::SysopTake::MESSAGE)
            if (m.type == platform::SysopType::SCREEN)
                return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
        return -1;
    }
    void drain() {
        platform::SysopMessage m;
        while (client.wait_message(m, 0) == platform::SysopTake::MESSAGE) {
        }
    }
};

double caller_byte_ms(Door& d, Clock::time_point since) {
    std::size_t had = d.received.size();
    const auto end = since + std::chrono::seconds(3);
    while (d.received.size() == had && Clock::now() < end) Fleet::pump(d, 1);
    return d.received.size() == had ? -1 : std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

TEST(SysopBench, DISABLED_WaitingDoors) {
    const int many = env_int("BENCH_DOORS", 255);
    const int seconds = env_int("BENCH_SECONDS", 30);
    std::printf("waiting remote doors at the first \"MoRE\" prompt, %d s each run\n", seconds);
    {
        Fleet one(1);
        ASSERT_TRUE(one.all_see("MoRE", 0, 30));
        std::this_thread::sleep_for(std::chrono::seconds(2));
        print_cost("unwatched", 1, measure_idle(one, seconds));
    }
    Fleet f(many);
    ASSERT_TRUE(f.all_see("MoRE", 0, 300)) << "not every door reached its prompt";
    std::this_thread::sleep_for(std::chrono::seconds(2));
    print_cost("unwatched", f.doors.size(), measure_idle(f, seconds));

    Watcher w(f.prog, 1);
    ASSERT_TRUE(w.ok);
    std::thread reader([&] {
        // The console keeps reading, as glombery-sysop does.
        const auto end = Clock::now() + std::chrono::seconds(seconds + 1);
        while (Clock::now() < end) w.next_screen_ms(Clock::now(), 200);
    });
    Cost watched_all = measure_idle(f, seconds);
    reader.join();
    print_cost("one of them watched (all)", f.doors.size(), watched_all);
    {
        Fleet::pump(f.doors[0], 0);
        long long c0 = cpu_ns(f.doors[0].pid);
        const auto t0 = Clock::now();
        std::thread r2([&] {
            const auto end = Clock::now() + std::chrono::seconds(5);
            while (Clock::now() < end) w.next_screen_ms(Clock::now(), 200);
        });
        r2.join();
        double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
        std::printf("%-34s: %8.4f%% of a core\n", "the watched door alone",
                    100.0 * static_cast<double>(cpu_ns(f.doors[0].pid) - c0) / ns);
    }

    // Latencies on the watched door: the sysop's key ends the pause.
    Door& d = f.doors[0];
    Fleet::pump(d, 0);
    w.drain();
    long writes0 = write_calls(d.pid);
    std::size_t mark = d.received.size();
    auto t = Clock::now();
    w.client.send(platform::sysop_frame(platform::SysopType::KEYS, " "));
    double key_to_caller = caller_byte_ms(d, t);
    double key_to_screen = w.next_screen_ms(t);
    std::printf("sysop key -> caller's first byte: %.2f ms; -> changed screen at the sysop: %.2f ms\n",
                key_to_caller, key_to_screen);
    // The signpost: wait for it whole, then count its writes.
    while (d.received.find("Your choice", mark) == std::string::npos) Fleet::pump(d, 50);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::printf("signpost screen: %zu bytes to the caller in %ld write calls (caller and sysop together)\n",
                d.received.size() - mark, write_calls(d.pid) - writes0);
    w.drain();
    t = Clock::now();
    if (::write(d.in_fd, "C", 1) < 0) {}
    std::printf("caller key -> changed screen at the sysop: %.2f ms\n", w.next_screen_ms(t));
}

}  // namespace
}  // namespace sysop
