// POSIX implementation of the Files seam; see linux_files.h.
#include "platform/linux_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/text.h"

namespace platform {

namespace {

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upper_char(a[i]) != upper_char(b[i])) return false;
    }
    return true;
}

bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

bool is_directory(const std::string& dir) {
    struct stat st;
    return ::stat(dir.empty() ? "." : dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entry of dir whose name matches name ignoring case; empty if none.
std::string find_in_dir(const std::string& dir, std::string_view name) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return {};
    std::string found;
    while (dirent* e = ::readdir(d)) {
        if (same_ignoring_case(e->d_name, name)) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

// errno as the DOS run-time reports it; `fallback` for failures DOS has no
// closer number for (a read or a write error).
int dos_error(int err, int fallback) {
    switch (err) {
    case ENOENT: return DOS_FILE_NOT_FOUND;
    case ENOTDIR: return DOS_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return DOS_ACCESS_DENIED;
    case EMFILE:
    case ENFILE: return DOS_TOO_MANY_FILES;
    case EEXIST: return DOS_FILE_EXISTS;
    case EXDEV: return 17;   // not the same device
    default: return fallback;
    }
}

// Opens a resolved path; answers a descriptor, or -(DOS error).
int open_resolved(const std::string& path, int flags, int read_write_fallback) {
    ResolvedPath r = resolve_path(path);
    if (r.error == DOS_PATH_NOT_FOUND) return -DOS_PATH_NOT_FOUND;
    if (r.error == DOS_FILE_NOT_FOUND && !(flags & O_CREAT)) return -DOS_FILE_NOT_FOUND;
    int fd;
    do {
        fd = ::open(r.path.c_str(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -dos_error(errno, read_write_fallback);
    return fd;
}

int write_fully(int fd, std::string_view data, std::uint64_t offset, bool at_offset) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = at_offset ? ::pwrite(fd, data.data() + done, data.size() - done,
                                         static_cast<off_t>(offset + done))
                              : ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return dos_error(n < 0 ? errno : ENOSPC, DOS_WRITE_ERROR);
        done += static_cast<std::size_t>(n);
    }
    return DOS_OK;
}

int close_checked(int fd, int err) {
    if (::close(fd) != 0 && err == DOS_OK && errno != EINTR) return DOS_WRITE_ERROR;
    return err;
}

}  // namespace

ResolvedPath resolve_path(const std::string& path) {
    if (path.empty()) return {path, DOS_FILE_NOT_FOUND};
    if (exists(path)) return {path, DOS_OK};

    std::string out = path[0] == '/' ? "/" : "";
    std::size_t pos = path[0] == '/' ? 1 : 0;
    while (pos <= path.size()) {
        std::size_t slash = path.find('/', pos);
        bool last = slash == std::string::npos;
        std::string name = path.substr(pos, last ? std::string::npos : slash - pos);
        pos = last ? path.size() + 1 : slash + 1;
        if (name.empty()) continue;   // doubled or trailing slash

        std::string candidate = out + name;
        if (!exists(candidate) && name != "." && name != "..") {
            std::string match = find_in_dir(out, name);
            if (match.empty()) {
                if (!last || !is_directory(out)) return {path, DOS_PATH_NOT_FOUND};
                return {candidate, DOS_FILE_NOT_FOUND};
            }
            candidate = out + match;
        }
        out = last ? candidate : candidate + "/";
    }
    return {out, DOS_OK};
}

bool LinuxFiles::can_read(const std::string& path) {
    // O_NONBLOCK: opening a FIFO someone left in the way must not hang.
    int fd = open_resolved(path, O_RDONLY | O_NONBLOCK, DOS_FILE_NOT_FOUND);
    if (fd < 0) return false;
    struct stat st;
    bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular;
}

int LinuxFiles::read_all(const std::string& path, std::string& out) {
    int fd = open_resolved(path, O_RDONLY, DOS_READ_PAST_EOF);
    if (fd < 0) return -fd;
    out.clear();
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = dos_error(errno, DOS_READ_PAST_EOF);
            ::close(fd);
            return err;
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return DOS_OK;
}

int LinuxFiles::read_at(const std::string& path, std::uint64_t offset, std::size_t n,
                        std::string& out) {
    int fd = open_resolved(path, O_RDONLY, DOS_READ_PAST_EOF);
    if (fd < 0) return -fd;
    out.assign(n, '\0');
    std::size_t done = 0;
    int err = DOS_OK;
    while (done < n) {
        ssize_t got = ::pread(fd, out.data() + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) err = dos_error(errno, DOS_READ_PAST_EOF);
        if (got == 0) err = DOS_READ_PAST_EOF;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (err != DOS_OK) out.clear();
    return err;
}

int LinuxFiles::size(const std::string& path, std::uint64_t& out) {
    ResolvedPath r = resolve_path(path);
    if (r.error != DOS_OK) return r.error;
    struct stat st;
    if (::stat(r.path.c_str(), &st) != 0) return dos_error(errno, DOS_FILE_NOT_FOUND);
    out = static_cast<std::uint64_t>(st.st_size);
    return DOS_OK;
}

int LinuxFiles::write_all(const std::string& path, std::string_view data) {
    int fd = open_resolved(path, O_WRONLY | O_CREAT | O_TRUNC, DOS_WRITE_ERROR);
    if (fd < 0) return -fd;
    return close_checked(fd, write_fully(fd, data, 0, false));
}

int LinuxFiles::append(const std::string& path, std::string_view data) {
    int fd = open_resolved(path, O_WRONLY | O_APPEND, DOS_WRITE_ERROR);
    if (fd < 0) return -fd;
    return close_checked(fd, write_fully(fd, data, 0, false));
}

int LinuxFiles::write_at(const std::string& path, std::uint64_t offset, std::string_view data) {
    int fd = open_resolved(path, O_WRONLY, DOS_WRITE_ERROR);
    if (fd < 0) return -fd;
    return close_checked(fd, write_fully(fd, data, offset, true));
}

int LinuxFiles::create_exclusive(const std::string& path) {
    ResolvedPath r = resolve_path(path);
    if (r.error == DOS_OK) return DOS_FILE_EXISTS;
    if (r.error != DOS_FILE_NOT_FOUND) return r.error;
    int fd;
    do {
        fd = ::open(r.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return dos_error(errno, DOS_WRITE_ERROR);
    return close_checked(fd, DOS_OK);
}

int LinuxFiles::remove(const std::string& path) {
    ResolvedPath r = resolve_path(path);
    if (r.error != DOS_OK) return r.error;
    if (::unlink(r.path.c_str()) != 0) return dos_error(errno, DOS_ACCESS_DENIED);
    return DOS_OK;
}

int LinuxFiles::rename(const std::string& from, const std::string& to) {
    ResolvedPath src = resolve_path(from);
    if (src.error != DOS_OK) return src.error;
    // An existing target keeps the spelling it has on disk.
    ResolvedPath dst = resolve_path(to);
    if (dst.error == DOS_PATH_NOT_FOUND) return dst.error;
    if (::rename(src.path.c_str(), dst.path.c_str()) != 0)
        return dos_error(errno, DOS_ACCESS_DENIED);
    return DOS_OK;
}

std::string executable_dir() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "./";
    std::string exe(buf, static_cast<std::size_t>(n));
    std::size_t slash = exe.rfind('/');
    return slash == std::string::npos ? "./" : exe.substr(0, slash + 1);
}

std::string current_dir() {
    char buf[PATH_MAX];
    if (!::getcwd(buf, sizeof buf)) return "./";
    std::string dir(buf);
    if (dir.back() != '/') dir.push_back('/');
    return dir;
}

}  // namespace platform
