// Benchmarks of the door on a remote caller's line, one per driver; not
// part of the test run (they take real seconds). scripts/bench-remote runs
// them and prints:
//   - bytes sent and write system calls made while the splash screen and
//     while the stats screen go out (the splash stretch also writes the
//     day files: three of its calls are theirs);
//   - processor use of a door waiting at the forest menu for a key;
//   - the time from a caller's key to the door's first answering byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "comm/testing/remote_door.h"

namespace comm {
namespace {

using testing::RemoteDoor;
using testing::RemoteRun;
using Clock = std::chrono::steady_clock;

constexpr int IDLE_SECONDS = 5;

struct Figures {
    long splash_bytes = 0, splash_writes = 0;
    long stats_bytes = 0, stats_writes = 0;
    double idle_cpu_percent = -1;
    double key_ms = -1;
};

bool seen_after(const RemoteRun& r, std::size_t from, const char* text) {
    return r.received.find(text, from) != std::string::npos;
}

Figures measure(const char* node_file) {
    RemoteDoor door(node_file);
    Figures f;
    std::size_t mark = 0;
    long writes_before = 0;
    Clock::time_point key_at;
    door.run([&](RemoteRun& r) {
        switch (r.step) {
        case 0:   // the RIP query: answer it; the splash screen follows
            if (!seen_after(r, 0, "\x1b[!")) return;
            writes_before = r.write_calls();
            mark = r.received.size();
            r.type("RIPSCRIP015400");
            break;
        case 1:
            if (!seen_after(r, mark, "MoRE")) return;
            f.splash_writes = r.write_calls() - writes_before;
            f.splash_bytes = static_cast<long>(r.received.size() - mark);
            mark = r.received.size();
            r.type(" ");
            break;
        case 2:   // the signpost: into the forest
            if (!seen_after(r, mark, "Your choice")) return;
            mark = r.received.size();
            r.type("C");
            break;
        case 3: {   // the forest menu, waiting for a key
            if (!seen_after(r, mark, "Your choice")) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            long long ns = r.cpu_ns();
            std::this_thread::sleep_for(std::chrono::seconds(IDLE_SECONDS));
            ns = r.cpu_ns() - ns;
            f.idle_cpu_percent = 100.0 * static_cast<double>(ns) / (1e9 * IDLE_SECONDS);
            writes_before = r.write_calls();
            mark = r.received.size();
            key_at = Clock::now();
            r.type("V");
            break;
        }
        case 4:   // the first answer to the key
            f.key_ms = std::chrono::duration<double, std::milli>(Clock::now() - key_at).count();
            ++r.step;
            [[fallthrough]];
        case 5:
            if (!seen_after(r, mark, "MoRE")) return;
            f.stats_writes = r.write_calls() - writes_before;
            f.stats_bytes = static_cast<long>(r.received.size() - mark);
            r.close_input();
            break;
        default: return;
        }
        ++r.step;
    }, 60);
    return f;
}

TEST(RemoteBench, DISABLED_WritesIdleAndKeyLatencyPerDriver) {
    const struct { const char* name; const char* node_file; } drivers[] = {
        {"FOSSIL", "FOSSIL\r\n"}, {"XFOSSIL", "XFOSSIL\r\n"}, {"DIGI", "DIGI\r\n"},
        {"internal", ""},
    };
    std::printf("%-9s %21s %21s %11s %8s\n", "driver", "splash: bytes/writes",
                "stats: bytes/writes", "idle CPU %", "key ms");
    for (const auto& d : drivers) {
        Figures f = measure(d.node_file);
        std::printf("%-9s %14ld / %4ld %14ld / %4ld %11.4f %8.2f\n", d.name, f.splash_bytes,
                    f.splash_writes, f.stats_bytes, f.stats_writes, f.idle_cpu_percent, f.key_ms);
        EXPECT_GT(f.stats_bytes, 0) << d.name;
    }
}

}  // namespace
}  // namespace comm
