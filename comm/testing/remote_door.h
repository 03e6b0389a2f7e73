// The real door program on a remote caller's line: an installation in a
// fresh directory (the program beside GLOMBERY.CFG, a host directory with
// the drop file, the node file and a player), and a run of `glombery 1`
// with pipes for standard input and output, driven by a test's reactions
// to what the caller has received.
//
//   RemoteDoor door("FOSSIL\r\n");
//   RemoteRun run = door.run([](RemoteRun& r) { ... r.type("Q") ... });
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "formats/testing/scratch_install.h"
#include "platform/testing/shell.h"
#include "platform/testing/temp_dir.h"

namespace comm::testing {

using platform::testing::read_file;
using platform::testing::write_file;

// One run: what the caller received, and how the program ended.
struct RemoteRun {
    std::string received;           // everything on standard output
    int status = -1;                // as waitpid reports it
    bool ended = false;             // ended before the test's deadline
    double seconds_after_close = -1;
    int in_fd = -1;
    std::chrono::steady_clock::time_point closed_at;
    bool stdin_closed = false;
    int step = 0;                   // the reaction's own progress
    pid_t pid = -1;

    // Write system calls the program has made so far (its /proc io record).
    long write_calls() const {
        std::string io = read_file("/proc/" + std::to_string(pid) + "/io");
        std::size_t at = io.find("syscw:");
        return at == std::string::npos ? -1 : std::stol(io.substr(at + 6));
    }
    // Processor time used so far, in nanoseconds (the scheduler's record).
    long long cpu_ns() const {
        std::string stat = read_file("/proc/" + std::to_string(pid) + "/schedstat");
        return stat.empty() ? -1 : std::stoll(stat);
    }

    void type(const std::string& bytes) {
        if (in_fd >= 0 && ::write(in_fd, bytes.data(), bytes.size()) < 0) {}
    }
    void close_input() {
        if (in_fd >= 0) ::close(in_fd);
        in_fd = -1;
        stdin_closed = true;
        closed_at = std::chrono::steady_clock::now();
    }
};

// The program under test, from the same build as the tests.
inline std::filesystem::path built_glombery() { return platform::testing::built_program("glombery"); }

struct RemoteDoor {
    platform::testing::TempDir scratch{"glombery-remote"};
    std::filesystem::path root = scratch.path();
    std::filesystem::path prog;
    std::filesystem::path host;
    std::string drop;

    explicit RemoteDoor(const std::string& node_file, std::uint8_t display_mode = 3) {
        prog = root / "door";
        host = root / "velm";
        std::filesystem::create_directories(prog);
        std::filesystem::create_directories(host);
        std::error_code ec;
        std::filesystem::copy_file(built_glombery(), prog / "glombery", ec);
        formats::testing::put_scratch_install(prog.string() + "/", host.string() + "/");
        drop = "0\r\n" + std::to_string(display_mode) +
               "\r\n3\r\nFAIRY NO\r\n60\r\n0\r\nBRAM\r\nBRAMBLE\r\n1\r\n38400\r\n0\r\n";
        write_file(host / "INFO.1", drop);
        write_file(host / "NODE1.DAT", node_file);
    }
    std::string drop_now() const { return read_file(host / "INFO.1"); }

    // Runs `glombery 1`; react is called after each piece of output and
    // once at the start. The run is stopped after deadline_s.
    RemoteRun run(const std::function<void(RemoteRun&)>& react, double deadline_s = 20) {
        RemoteRun r;
        int in_pipe[2], out_pipe[2];
        if (::pipe(in_pipe) != 0 || ::pipe(out_pipe) != 0) return r;
        pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(in_pipe[0], 0);
            ::dup2(out_pipe[1], 1);
            int err = ::open((root / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(err, 2);
            ::close(in_pipe[0]);
            ::close(in_pipe[1]);
            ::close(out_pipe[0]);
            ::close(out_pipe[1]);
            if (::chdir(prog.c_str()) != 0) ::_exit(127);
            std::string exe = (prog / "glombery").string();
            ::execl(exe.c_str(), exe.c_str(), "1", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in_pipe[0]);
        ::close(out_pipe[1]);
        r.in_fd = in_pipe[1];
        r.pid = pid;
        ::signal(SIGPIPE, SIG_IGN);
        react(r);
        const auto start = std::chrono::steady_clock::now();
        char buf[16384];
        bool out_open = true;
        for (;;) {
            if (::waitpid(pid, &r.status, WNOHANG) == pid) {
                r.ended = true;
                break;
            }
            double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (elapsed > deadline_s) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &r.status, 0);
                break;
            }
            struct pollfd p = {out_pipe[0], POLLIN, 0};
            if (out_open && ::poll(&p, 1, 10) > 0) {
                ssize_t n = ::read(out_pipe[0], buf, sizeof buf);
                if (n > 0) {
                    r.received.append(buf, static_cast<std::size_t>(n));
                    react(r);
                } else {
                    out_open = false;
                }
            } else if (!out_open) {
                struct timespec ts = {0, 5000000};
                ::nanosleep(&ts, nullptr);
            }
        }
        auto ended_at = std::chrono::steady_clock::now();
        for (;;) {
            ssize_t n = ::read(out_pipe[0], buf, sizeof buf);
            if (n <= 0) break;
            r.received.append(buf, static_cast<std::size_t>(n));
        }
        if (r.stdin_closed) r.seconds_after_close = std::chrono::duration<double>(ended_at - r.closed_at).count();
        if (r.in_fd >= 0) ::close(r.in_fd);
        ::close(out_pipe[0]);
        return r;
    }
};

}  // namespace comm::testing
