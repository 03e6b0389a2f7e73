// A real terminal for tests that drive the built programs: a private tmux
// server with one pane (80x25 unless told), keys typed into it and its
// screen read back.
// Tests skip themselves where tmux is not installed.
//
//   TmuxPane pane(scratch.path());
//   pane.start(scratch.path(), recorded_run("./velmsetup", "exit.status"));
//   pane.type("c");
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/testing/shell.h"

namespace platform::testing {

inline bool have_tmux() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

// A shell line that runs `command` between two records of the terminal's
// settings, stty.before and stty.after in the current directory, and keeps
// its exit status in `status_file`. Both records appear whole (written
// aside, then renamed), the status first and stty.after last, so a test may
// wait for either to learn that the program is over.
inline std::string recorded_run(const std::string& command, const std::string& status_file) {
    return "stty -g >stty.before; " + command + "; echo $? >" + status_file + ".tmp; mv " +
           status_file + ".tmp " + status_file + "; stty -g >stty.tmp; mv stty.tmp stty.after";
}

class TmuxPane {
public:
    // The server's socket is named after `scratch` (a fresh directory of
    // the test's) and the process, so tests running at once never share.
    explicit TmuxPane(const std::filesystem::path& scratch)
        : socket_("glombery-" + std::to_string(::getpid()) + "-" + scratch.filename().string()) {}
    // The server goes, and its socket with it: tmux leaves the socket file
    // behind when its server is killed.
    ~TmuxPane() {
        tmux("kill-server");
        const char* base = std::getenv("TMUX_TMPDIR");
        std::error_code ignored;
        std::filesystem::remove(std::filesystem::path(base && *base ? base : "/tmp") /
                                    ("tmux-" + std::to_string(::getuid())) / socket_,
                                ignored);
    }
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;

    // Runs the shell line in the pane with `dir` as its current directory;
    // the pane then stays open, so its last screen can still be read. With
    // a log, everything the pane is sent is also appended there, from the
    // first byte on: the line waits until the log is attached.
    bool start(const std::filesystem::path& dir, const std::string& line,
               const std::filesystem::path& log = {}, int cols = 80, int rows = 25) {
        std::string shell = line + "; exec sleep 600";
        const std::filesystem::path go = dir / ".log-attached";
        if (!log.empty())
            shell = "while [ ! -e " + shell_quoted(go.string()) + " ]; do sleep 0.05; done; " + shell;
        const std::string cmd = "tmux -L " + socket_ + " -f /dev/null new-session -d -s pane -x " +
                                std::to_string(cols) + " -y " + std::to_string(rows) + " -c " +
                                shell_quoted(dir.string()) + " " + shell_quoted("sh -c " + shell_quoted(shell)) +
                                " >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) return false;
        if (!log.empty()) {
            tmux("pipe-pane -t pane -o " + shell_quoted("cat >> " + shell_quoted(log.string())));
            std::ofstream(go).put('\n');
        }
        return true;
    }

    // The pane becomes cols x rows; the program in it gets SIGWINCH.
    void resize(int cols, int rows) {
        tmux("resize-window -t pane -x " + std::to_string(cols) + " -y " + std::to_string(rows));
    }
    // Key names as tmux knows them ("Enter", "F1", "Space").
    void keys(const std::string& names) { tmux("send-keys -t pane " + names); }
    // Text typed as it stands.
    void type(const std::string& literal) { tmux("send-keys -t pane -l " + shell_quoted(literal)); }
    // The screen, one line per row.
    std::string screen() { return tmux("capture-pane -p -t pane"); }
    // A tmux format expanded for the pane ("#{cursor_y}").
    std::string format(const std::string& f) { return tmux("display-message -p -t pane " + shell_quoted(f)); }

private:
    std::string tmux(const std::string& args) {
        return run_output("tmux -L " + socket_ + " -f /dev/null " + args + " 2>/dev/null");
    }
    std::string socket_;
};

}  // namespace platform::testing
