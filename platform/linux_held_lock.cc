// Open-file-description byte locks.
#include "platform/linux_held_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

HoldResult hold_lock(const std::string& path, std::uint32_t slot, int& fd, std::string& error) {
    // fd is -1 unless the byte is held, so on BUSY or FAILED the caller has nothing to release.
    fd = -1;
    int f;
    do {
        // O_CREAT makes the lock file on first use, and O_NOFOLLOW refuses a final component that
        // is a symlink. The open is retried when a signal interrupts it.
        f = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0666);
    } while (f < 0 && errno == EINTR);
    if (f < 0) {
        error = path + ": " + std::strerror(errno);
        return HoldResult::FAILED;
    }
    struct flock lk {};
    lk.l_type = F_WRLCK;
    lk.l_whence = SEEK_SET;
    lk.l_start = static_cast<off_t>(slot);
    lk.l_len = 1;
    int r;
    do {
        // F_OFD_SETLK does not wait. The lock belongs to this open file description, so a second
        // open, even in the same process, conflicts with it.
        r = ::fcntl(f, F_OFD_SETLK, &lk);
    } while (r < 0 && errno == EINTR);
    if (r == 0) {
        fd = f;
        return HoldResult::HELD;
    }
    const int e = errno;
    ::close(f);
    // The descriptor is already closed, so a busy byte leaves nothing open.
    if (e == EAGAIN || e == EACCES) return HoldResult::BUSY;
    error = path + ": " + std::strerror(e);
    return HoldResult::FAILED;
}

void release_held_lock(int fd) {
    if (fd >= 0) ::close(fd);
}

}  // namespace platform
