// fork, exec and wait for velmhost.
#include "platform/linux_process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

int spawn_program(const std::string& program, const std::vector<std::string>& args,
                  const std::string& work_dir, int in_fd, int out_fd) {
    // argv is built before fork so the child allocates nothing; its pointers borrow the caller's
    // strings, which live until the exec, and execv needs the trailing null.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // A failed fork returns -1, which is not 0, so the caller gets the documented -1.
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // The child: only async-signal-safe calls until exec.
    if (in_fd != 0) dup2(in_fd, 0);
    if (out_fd != 1) dup2(out_fd, 1);
    // Status 127 tells the parent, through wait_program, that the directory change or the exec
    // failed.
    if (chdir(work_dir.c_str()) != 0) _exit(127);
    execv(program.c_str(), argv.data());
    _exit(127);
}

int wait_program(int pid) {
    struct sigaction ignore {}, old_int {}, old_quit {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    if (r < 0) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child ended by SIGTERM (15) gives 143, as shells report it.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace platform
