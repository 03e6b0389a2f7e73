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
    std::filesystem::path glombery;     // the door under proof
    std::filesystem::path velmsetup;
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

int proof_load(const Options& o);
int proof_faults(const Options& o);
int proof_disks(const Options& o);
int proof_bad_input(const Options& o);

}  // namespace proof
