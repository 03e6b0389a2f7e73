// Running the real glombery binary from a test: a scratch directory that
// holds a copy of the program (so that its own directory is the scratch
// one), a host directory beside it, and a run with captured output.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/testing/scratch_install.h"
#include "platform/testing/shell.h"
#include "platform/testing/temp_dir.h"

namespace session::testing {

using platform::testing::read_file;
using platform::testing::write_file;

inline std::string built_program() { return platform::testing::built_program("glombery"); }

struct ProgramRun {
    std::string out, err;
    int status = -1;                    // exit status; -1 when it did not exit
    std::chrono::milliseconds elapsed{};
};

struct ScratchInstall {
    platform::testing::TempDir scratch{"glomt"};
    std::string dir = scratch.slash();  // the program's directory
    std::string host = dir + "host/";

    ScratchInstall() {
        std::filesystem::create_directory(host);
        if (std::filesystem::exists(built_program()))
            std::filesystem::copy_file(built_program(), dir + "glombery");
    }
    bool ready() const { return std::filesystem::exists(dir + "glombery"); }

    // A file-size limit (ulimit -f) for the run, in bytes; none when negative.
    // The program starts with SIGXFSZ at its default action, as from a shell.
    long long file_size_limit = -1;

    // Runs the copy with the scratch directory as the current one and
    // standard input from /dev/null.
    ProgramRun run(const std::vector<std::string>& args) const {
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0) _exit(127);
            if (file_size_limit >= 0) {
                const rlimit lim{static_cast<rlim_t>(file_size_limit), static_cast<rlim_t>(file_size_limit)};
                if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(127);
                ::signal(SIGXFSZ, SIG_DFL);
            }
            int in = open("/dev/null", O_RDONLY);
            int out = open((dir + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = open((dir + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            std::vector<char*> argv;
            std::string program = dir + "glombery";
            argv.push_back(program.data());
            std::vector<std::string> copies(args);
            for (auto& a : copies) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ProgramRun r;
        r.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = read_file(dir + ".out");
        r.err = read_file(dir + ".err");
        std::filesystem::remove(dir + ".out");
        std::filesystem::remove(dir + ".err");
        return r;
    }

    // The scratch installation: the demo host with a local caller on node 1
    // whose character is record 0 of PLAYER.DAT.
    void put_local_host() const { formats::testing::put_scratch_install(dir, host); }

    // Every file of the host directory with its contents.
    std::vector<std::pair<std::string, std::string>> host_files() const {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& e : std::filesystem::directory_iterator(host))
            out.emplace_back(e.path().filename().string(), read_file(e.path().string()));
        std::sort(out.begin(), out.end());
        return out;
    }
};

}  // namespace session::testing
