// open(O_EXCL), write, fsync and rename for files that hold secrets.
#include "platform/linux_private_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool replace_private_file(const std::string& path, std::string_view data, std::string& error) {
    const std::string temp = path + ".new" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = temp + ": " + std::strerror(errno);
        return false;
    }
    bool ok = ::fchmod(fd, 0600) == 0;
    while (ok && !data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) { ok = false; break; }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    if (ok) ok = ::fsync(fd) == 0;
    const int saved = errno;
    if (::close(fd) != 0 && ok) ok = false;
    if (ok && ::rename(temp.c_str(), path.c_str()) == 0) return true;
    error = path + ": " + std::strerror(ok ? errno : saved);
    ::unlink(temp.c_str());
    return false;
}

}  // namespace platform
