// open(O_EXCL), write, fsync and rename for files that hold secrets.
#include "platform/linux_private_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// Writes to "<path>.new<pid>" (for "/srv/key" and pid 4242, "/srv/key.new4242") and renames that
// over path. O_EXCL makes open fail if the name already exists, and O_NOFOLLOW if it is a symbolic
// link, so nothing already there is written through.
bool replace_private_file(const std::string& path, std::string_view data, std::string& error) {
    const std::string temp = path + ".new" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = temp + ": " + std::strerror(errno);
        return false;
    }
    // fchmod sets exactly 0600, whatever the umask took from the creation mode; if it fails the
    // writes are skipped, but the file is still closed and unlinked.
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

// lstat, not stat, so a symbolic link is reported as not a regular file rather than judged by its
// target; a missing file is the only case that returns false.
bool private_file_problem(const std::string& path, std::string& problem) {
    problem.clear();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return false;
        problem = path + ": " + std::strerror(errno);
        return true;
    }
    if (!S_ISREG(st.st_mode)) {
        problem = path + " is not a regular file";
    } else if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(st.st_mode & 0777));
        problem = path + " may be read or written by others (mode " + mode + "; chmod 600 it)";
    }
    return true;
}

}  // namespace platform
