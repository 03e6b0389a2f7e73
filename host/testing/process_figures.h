// What the load checks read of a running process and of their timings: a
// process's time on the processor and its resident memory from /proc, and
// a line of percentiles.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/testing/temp_dir.h"

namespace host::testing {

// Nanoseconds the process has spent on the processor (the scheduler's
// record); 0 when it is gone.
inline long long cpu_ns(int pid) {
    const std::string s = platform::testing::read_file("/proc/" + std::to_string(pid) + "/schedstat");
    return std::atoll(s.c_str());
}

// Its resident memory in KiB; -1 when it is gone.
inline long rss_kib(int pid) {
    const std::string s = platform::testing::read_file("/proc/" + std::to_string(pid) + "/status");
    const std::size_t at = s.find("VmRSS:");
    return at == std::string::npos ? -1 : std::atol(s.c_str() + at + 6);
}

// "n 1000  p50 11.6 ms  p99 25.2 ms  max 25.4 ms", or "none".
inline std::string percentiles(std::vector<double> ms) {
    if (ms.empty()) return "none";
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[static_cast<std::size_t>(q * (ms.size() - 1))]; };
    char buf[160];
    std::snprintf(buf, sizeof buf, "n %zu  p50 %.1f ms  p99 %.1f ms  max %.1f ms", ms.size(),
                  at(0.5), at(0.99), ms.back());
    return buf;
}

}  // namespace host::testing
