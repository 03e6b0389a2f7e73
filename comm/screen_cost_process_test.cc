// The cost of a screen (a benchmark, not run with the tests; scripts/bench
// runs it): the door on a caller's line over each serial driver, the caller
// alternating V (the stats screen) and Enter (back to the forest menu), and
// the door's processor time per key from the scheduler's record, with the
// bytes each key brings back. BENCH_KEYS sets the number of keys (400),
// BENCH_DRIVERS the drivers (all four: "internal FOSSIL XFOSSIL DIGI").
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "comm/testing/remote_door.h"

namespace comm {
namespace {

using testing::RemoteDoor;
using testing::RemoteRun;

struct ScreenCost {
    long long cpu_ns = -1;
    long keys = 0;
    long bytes = 0;
};

int keys_wanted() {
    const char* v = std::getenv("BENCH_KEYS");
    int n = v ? std::atoi(v) : 400;
    return n > 1 ? n : 400;
}

ScreenCost measure_screens(const char* node_file, int keys) {
    RemoteDoor door(node_file);
    ScreenCost c;
    std::size_t mark = 0;
    long long cpu_before = 0;
    const auto seen = [&mark](const RemoteRun& r, const char* text) {
        return r.received.find(text, mark) != std::string::npos;
    };
    const auto press = [&mark](RemoteRun& r, const char* key) {
        mark = r.received.size();
        r.type(key);
        ++r.step;
    };
    door.run([&](RemoteRun& r) {
        if (r.step == 0) {
            if (seen(r, "\x1b[!")) press(r, "RIPSCRIP015400");   // the splash screen follows
        } else if (r.step == 1) {
            if (seen(r, "MoRE")) press(r, " ");
        } else if (r.step == 2) {
            if (seen(r, "Your choice")) press(r, "C");          // into the forest
        } else if (r.step == 3) {
            if (!seen(r, "Your choice")) return;
            cpu_before = r.cpu_ns();
            c.bytes = -static_cast<long>(r.received.size());
            press(r, "V");
        } else if (c.keys < keys) {
            // Odd keys answer the stats screen's MoRE, even ones the menu.
            if (!seen(r, c.keys % 2 == 0 ? "MoRE" : "Your choice")) return;
            ++c.keys;
            if (c.keys == keys) {
                c.cpu_ns = r.cpu_ns() - cpu_before;
                c.bytes += static_cast<long>(r.received.size());
                r.close_input();
                return;
            }
            press(r, c.keys % 2 == 0 ? "V" : "\r");
        }
    }, 120);
    return c;
}

TEST(ScreenCost, DISABLED_DoorCpuPerKeyPerDriver) {
    const int keys = keys_wanted();
    const struct { const char* name; const char* node_file; } drivers[] = {
        {"internal", ""}, {"FOSSIL", "FOSSIL\r\n"}, {"XFOSSIL", "XFOSSIL\r\n"}, {"DIGI", "DIGI\r\n"},
    };
    std::printf("door: %d keys, V and Enter in turn (targets: internal 120 us of CPU a key, "
                "FOSSIL and DIGI 80 us)\n", keys);
    std::printf("%-9s %12s %12s %14s\n", "driver", "us CPU/key", "bytes/key", "us CPU/KiB");
    const char* only = std::getenv("BENCH_DRIVERS");
    for (const auto& d : drivers) {
        if (only && !std::string_view(only).empty() &&
            (" " + std::string(only) + " ").find(" " + std::string(d.name) + " ") == std::string::npos)
            continue;
        ScreenCost c = measure_screens(d.node_file, keys);
        ASSERT_EQ(keys, c.keys) << d.name;
        const double per_key = static_cast<double>(c.cpu_ns) / 1000.0 / static_cast<double>(c.keys);
        const double bytes = static_cast<double>(c.bytes) / static_cast<double>(c.keys);
        std::printf("%-9s %12.1f %12.0f %14.1f\n", d.name, per_key, bytes, per_key * 1024.0 / bytes);
    }
}

}  // namespace
}  // namespace comm
