// Starting another program and waiting for it: what velmhost does as the
// host game that runs the door.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Starts `program` with `args` (not counting its own name) in `work_dir`,
// with in_fd and out_fd as its standard input and output (standard error
// stays the caller's). The new process id, or -1 when it could not start.
int spawn_program(const std::string& program, const std::vector<std::string>& args,
                  const std::string& work_dir, int in_fd = 0, int out_fd = 1);
// Waits for a started program; its exit status, or 128 + the signal that
// ended it. Interrupt and quit keys are ignored meanwhile, since the
// program has the terminal.
int wait_program(int pid);

}  // namespace platform
