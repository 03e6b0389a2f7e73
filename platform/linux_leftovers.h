// What a killed process leaves behind in a shared directory, found and
// cleared by the next start of a server that works there:
//  - a lock file (lock_file.h) whose recorded owner, a process id, is
//    gone: nobody will ever give it back;
//  - a temporary file of a process that is gone: "NAME.new<pid>" (a
//    private file being replaced) and "NAME.<pid>.<n>.$$$" (a file being
//    written aside, linux_files.h).
// A lock without a recorded owner (an older build's, or one whose taker
// was killed as it took it) cannot be proved stale: it is left to the
// stale-lock rule and said so. A process id of another process that lives
// now keeps a file: nothing is removed on a guess.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Clears what is stale in `dir` (a path ending in '/'): the lock files
// named in `locks` (matched without regard to case) and every temporary
// file of a dead process. One line per file cleared or kept, for the log
// ("PLAYER.DAX: removed, its owner (process 4242) is gone").
std::vector<std::string> clear_leftovers(const std::string& dir,
                                         const std::vector<std::string>& locks);

// True while the process lives (as far as this one can tell: another
// user's process lives too).
bool process_alive(long pid);

}  // namespace platform
