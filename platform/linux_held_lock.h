// A lock held for as long as its holder keeps it: one byte of a lock file,
// taken with an open-file-description lock. Programs that each take the
// byte of the thing they use (a character's record) exclude one another,
// whether they are one process or several, and the system lets the byte go
// however the holder ends (even SIGKILL), so no stale lock is ever left to
// clear. The lock file is created when missing and stays, empty.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum class HoldResult { HELD, BUSY, FAILED };

// Takes byte `slot` of the file at path without waiting. HELD: `fd` holds
// it until release_held_lock(fd); BUSY: another holder has it; FAILED: the
// file cannot be opened or locked, with the file and the reason in `error`.
// The descriptor is not inherited by programs started later.
HoldResult hold_lock(const std::string& path, std::uint32_t slot, int& fd, std::string& error);
// Gives the byte back (nothing happens for -1).
void release_held_lock(int fd);

// Gives the byte held on fd back when it goes out of scope.
class HeldLock {
public:
    explicit HeldLock(int fd) : fd_(fd) {}
    ~HeldLock() { release_held_lock(fd_); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    int fd_;
};

}  // namespace platform
