// The proof commands: each runs the real programs against the real disk,
// prints its figures and exits non-zero when an invariant breaks. Without
// --full each runs a short version (seconds) for the test suite.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace proof {

struct Options {
    bool full = false;              // the full run, not the short one
    bool keep = false;              // keep the scratch directory
    std::uint32_t seed = 1;
    std::string only;               // one part of the command ("" for all of it)
    std::filesystem::path glombery;     // the door under proof
    std::filesystem::path velmsetup;
    std::filesystem::path velmhost;
};

// A fresh directory under the system's temporary one, removed at the end
// unless kept.
struct ScratchDir {
    std::filesystem::path path;
    bool keep = false;
    ScratchDir(const std::string& prefix, bool keep_it);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
};

// The parts a command can be limited to with --only: the test suite runs
// each part as a test of its own, side by side.
inline constexpr const char* DISKS_PARTS[] = {"first-run", "new-caller", "new-day", "read-only"};
inline constexpr const char* BAD_INPUT_PARTS[] = {"files", "extremes", "callers"};

// Whether the run takes in `part`: all of them unless --only names one.
inline bool takes_part(const Options& o, const char* part) { return o.only.empty() || o.only == part; }

int proof_load(const Options& o);
int proof_faults(const Options& o);
int proof_disks(const Options& o);
int proof_bad_input(const Options& o);
int proof_serve(const Options& o);

}  // namespace proof
