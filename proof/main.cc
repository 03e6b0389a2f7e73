// glombery-proof: the door's robustness proofs (see proof.h).
//
//   glombery-proof load|faults|disks|bad-input|serve [--full] [--only PART] [--seed N]
//                  [--keep] [--programs DIR]
//
// --only runs one part of disks (first-run, new-caller, new-day, read-only)
// or of bad-input (files, extremes, callers).
//
// The programs under proof are taken from DIR (default: the directory this
// program was built into), so the same commands prove a sanitizer build.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "proof/proof.h"

namespace proof {

ScratchDir::ScratchDir(const std::string& prefix, bool keep_it) : keep(keep_it) {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(tmpl.data())) path = tmpl;
    if (keep) std::printf("scratch directory: %s\n", path.c_str());
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    if (!path.empty() && !keep) std::filesystem::remove_all(path, ec);
}

}  // namespace proof

namespace {

std::filesystem::path own_dir() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    return std::filesystem::path(std::string(buf, static_cast<std::size_t>(n))).parent_path();
}

int usage() {
    std::fprintf(stderr,
                 "usage: glombery-proof load|faults|disks|bad-input|serve [--full] [--only PART] "
                 "[--seed N] [--keep] [--programs DIR]\n"
                 "  disks parts: first-run, new-caller, new-day, read-only\n"
                 "  bad-input parts: files, extremes, callers\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    // A door that is gone must not take the rig with it.
    ::signal(SIGPIPE, SIG_IGN);
    const std::string what = argv[1];
    proof::Options o;
    std::filesystem::path programs = own_dir();
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--full") o.full = true;
        else if (a == "--keep") o.keep = true;
        else if (a == "--seed" && i + 1 < argc) o.seed = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else if (a == "--programs" && i + 1 < argc) programs = argv[++i];
        else if (a == "--only" && i + 1 < argc) o.only = argv[++i];
        else return usage();
    }
    if (!o.only.empty()) {
        bool known = false;
        if (what == "disks")
            for (const char* p : proof::DISKS_PARTS) known = known || o.only == p;
        if (what == "bad-input")
            for (const char* p : proof::BAD_INPUT_PARTS) known = known || o.only == p;
        if (!known) {
            std::fprintf(stderr, "glombery-proof: %s has no part %s\n", what.c_str(), o.only.c_str());
            return usage();
        }
    }
    o.glombery = programs / "glombery";
    o.velmsetup = programs / "velmsetup";
    o.velmhost = programs / "velmhost";
    if (!std::filesystem::exists(o.glombery)) {
        std::fprintf(stderr, "glombery-proof: %s: no such program (build it first)\n",
                     o.glombery.c_str());
        return 2;
    }
    if (what == "load") return proof::proof_load(o);
    if (what == "faults") return proof::proof_faults(o);
    if (what == "disks") return proof::proof_disks(o);
    if (what == "bad-input") return proof::proof_bad_input(o);
    if (what == "serve") return proof::proof_serve(o);
    return usage();
}
