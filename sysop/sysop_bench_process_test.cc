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
//   - in the chat, from a sysop's key to its echo at the caller and on the
//     sysop's screen, and from a caller's key to its echo on the sysop's
//     screen;
//   - the write calls of the door for one whole screen to the caller (the
//     screens to the sysop go by send(), which /proc/PID/io does not count).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
        // Every caller hangs up: the doors end as on a lost carrier and
        // remove their sockets. One that does not end soon is killed.
        for (Door& d : doors) ::close(d.in_fd);
        const auto end = Clock::now() + std::chrono::seconds(20);
        for (Door& d : doors) {
            while (::waitpid(d.pid, nullptr, WNOHANG) == 0) {
                if (Clock::now() > end) {
                    ::kill(d.pid, SIGKILL);
                    ::waitpid(d.pid, nullptr, 0);
                    break;
                }
                pump(d, 10);    // its last words, so it never blocks writing them
            }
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
    // Takes screens until one shows `text`; how long after `since` (ms).
    double screen_with_ms(const std::string& text, Clock::time_point since, int timeout_ms = 3000) {
        platform::SysopMessage m;
        const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (Clock::now() < end &&
               client.wait_message(m, timeout_ms) == platform::SysopTake::MESSAGE) {
            platform::TextScreen screen;
            if (m.type != platform::SysopType::SCREEN || !platform::decode_screen(m.payload, screen)) continue;
            for (int y = 1; y <= platform::TextScreen::ROWS; ++y) {
                char buf[80];
                if (platform::screen_row_text(screen, y, buf).find(text) != std::string_view::npos)
                    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
            }
        }
        return -1;
    }
    void drain() {
        platform::SysopMessage m;
        while (client.wait_message(m, 0) == platform::SysopTake::MESSAGE) {
        }
    }
};

// Waits until the caller has received `text` after `from`; ms after since.
double caller_sees_ms(Door& d, std::size_t from, const std::string& text, Clock::time_point since) {
    const auto end = since + std::chrono::seconds(3);
    while (d.received.find(text, from) == std::string::npos && Clock::now() < end) Fleet::pump(d, 1);
    if (d.received.find(text, from) == std::string::npos) return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

struct Spread {
    std::vector<double> ms;
    void add(double v) { ms.push_back(v); }
    std::string text() {
        if (ms.empty()) return "none";
        std::sort(ms.begin(), ms.end());
        char buf[96];
        std::snprintf(buf, sizeof buf, "median %.2f ms, worst %.2f ms of %zu%s", ms[ms.size() / 2], ms.back(),
                      ms.size(), ms.front() < 0 ? " (some never came)" : "");
        return buf;
    }
};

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

    // Latencies on the watched door, in the chat: each key is echoed on
    // both screens at once, so the time to the echo is the time a key takes
    // through the door.
    Door& d = f.doors[0];
    Fleet::pump(d, 0);
    w.drain();
    std::size_t mark = d.received.size();
    w.client.send(platform::sysop_frame(platform::SysopType::KEYS, std::string("\0\x3c", 2)));   // F2
    ASSERT_GE(caller_sees_ms(d, mark, "wants to chat", Clock::now()), 0);
    Spread sysop_to_caller, sysop_to_screen, caller_to_screen;
    std::string typed;
    for (int i = 0; i < 20; ++i) {
        const std::string k(1, static_cast<char>('a' + i));
        typed += k;
        w.drain();
        mark = d.received.size();
        auto t = Clock::now();
        w.client.send(platform::sysop_frame(platform::SysopType::KEYS, k));
        sysop_to_caller.add(caller_sees_ms(d, mark, k, t));
        sysop_to_screen.add(w.screen_with_ms(typed, t));
        const std::string c(1, static_cast<char>('A' + i));
        typed += c;
        w.drain();
        t = Clock::now();
        if (::write(d.in_fd, c.data(), 1) < 0) {}
        caller_to_screen.add(w.screen_with_ms(typed, t));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    std::printf("sysop key -> echo at the caller: %s\n", sysop_to_caller.text().c_str());
    std::printf("sysop key -> echo on the sysop's screen: %s\n", sysop_to_screen.text().c_str());
    std::printf("caller key -> echo on the sysop's screen: %s\n", caller_to_screen.text().c_str());

    // Esc ends the chat and hands the pause its key: the signpost, one
    // whole screen, goes to the caller.
    Fleet::pump(d, 0);
    w.drain();
    mark = d.received.size();
    long writes0 = write_calls(d.pid);
    w.client.send(platform::sysop_frame(platform::SysopType::KEYS, "\x1b"));
    ASSERT_GE(caller_sees_ms(d, mark, "Your choice", Clock::now()), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Fleet::pump(d, 0);
    std::printf("the chat's end and the signpost: %zu bytes to the caller in %ld write calls\n",
                d.received.size() - mark, write_calls(d.pid) - writes0);
}

}  // namespace
}  // namespace sysop
