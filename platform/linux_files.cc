// POSIX implementation of the Files seam; see linux_files.h.
#include "platform/linux_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <algorithm>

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
    case ELOOP:
    case ENXIO:
    case ENODEV:
    case ETXTBSY: return DOS_ACCESS_DENIED;
    case EMFILE:
    case ENFILE: return DOS_TOO_MANY_FILES;
    case EEXIST: return DOS_FILE_EXISTS;
    case EXDEV: return 17;   // not the same device
    default: return fallback;
    }
}

int open_retrying(const char* path, int flags, mode_t mode = 0666) {
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC | O_NOCTTY, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int write_fully(int fd, std::string_view data, std::uint64_t offset, bool at_offset) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = at_offset ? ::pwrite(fd, data.data() + done, data.size() - done,
                                         static_cast<off_t>(offset + done))
                              : ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = ENOSPC;
        if (n <= 0) return dos_error(errno, DOS_WRITE_ERROR);
        done += static_cast<std::size_t>(n);
    }
    return DOS_OK;
}

// Reads exactly n bytes at offset; false on a short read or an error.
bool read_fully(int fd, std::uint64_t offset, std::size_t n, std::string& out) {
    out.assign(n, '\0');
    std::size_t done = 0;
    while (done < n) {
        ssize_t got = ::pread(fd, out.data() + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got == 0) errno = 0;
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool cut_to(int fd, std::uint64_t length) {
    int rc;
    do {
        rc = ::ftruncate(fd, static_cast<off_t>(length));
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

}  // namespace

int LinuxFiles::failed(int dos, int sys) {
    last_errno = sys;
    last_reason = sys ? std::strerror(sys) : "not a regular file";
    return dos;
}

int LinuxFiles::close_checked(int fd, int err) {
    if (::close(fd) != 0 && err == DOS_OK && errno != EINTR) return failed(DOS_WRITE_ERROR, errno);
    return err;
}

// Opens an existing regular file; a descriptor, or -(DOS error). The open
// itself does not block (a FIFO in the file's place would wait for a peer
// for ever), and anything but a regular file is refused.
int LinuxFiles::open_regular(const std::string& path, int flags, int fallback) {
    ResolvedPath r = resolve_path(path);
    if (r.error != DOS_OK) return -failed(r.error, r.error == DOS_PATH_NOT_FOUND ? ENOTDIR : ENOENT);
    int fd = open_retrying(r.path.c_str(), flags | O_NONBLOCK);
    if (fd < 0) return -failed(dos_error(errno, fallback), errno);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -failed(DOS_ACCESS_DENIED, 0);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Writes a new file aside and moves it into place: renamed over `target`
// (replace), or linked to it only when nothing is there. The temporary is
// created exclusively, so a link planted at its name is never followed,
// and it is removed whatever happens.
int LinuxFiles::write_new(const std::string& target, std::string_view data, bool replace) {
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = target + "." + std::to_string(::getpid()) + "." + std::to_string(attempt) + ".$$$";
        fd = open_retrying(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
        if (fd < 0 && errno != EEXIST) return failed(dos_error(errno, DOS_WRITE_ERROR), errno);
    }
    if (fd < 0) return failed(DOS_ACCESS_DENIED, EEXIST);
    int err = write_fully(fd, data, 0, false);
    if (err != DOS_OK) failed(err, errno);
    err = close_checked(fd, err);
    if (err == DOS_OK) {
        if (replace ? ::rename(temp.c_str(), target.c_str()) != 0
                    : ::link(temp.c_str(), target.c_str()) != 0)
            err = failed(dos_error(errno, DOS_WRITE_ERROR), errno);
    }
    ::unlink(temp.c_str());
    return err;
}

// Rewrites an existing file where it is. What grows the file is written
// first, past the old end, so a full disk is met before an old byte is
// touched; a failure after that puts the old bytes back.
int LinuxFiles::rewrite_in_place(const std::string& path, std::string_view data) {
    int fd = open_regular(path, O_RDWR, DOS_WRITE_ERROR);
    if (fd == -DOS_ACCESS_DENIED && last_errno == EACCES)
        fd = open_regular(path, O_WRONLY, DOS_WRITE_ERROR);   // may be written, not read
    if (fd < 0) return -fd;
    struct stat st;
    if (::fstat(fd, &st) != 0) return close_checked(fd, failed(DOS_WRITE_ERROR, errno));
    const std::uint64_t old_size = static_cast<std::uint64_t>(st.st_size);
    // Only the bytes about to be written over are kept for a failure: the
    // rest is cut off only once the new data is in place.
    std::string old;
    const bool have_old =
        read_fully(fd, 0, static_cast<std::size_t>(std::min<std::uint64_t>(data.size(), old_size)), old);
    int err = DOS_OK;
    if (data.size() > old_size) {
        err = write_fully(fd, data.substr(old_size), old_size, true);
        if (err != DOS_OK) {
            failed(err, errno);
            cut_to(fd, old_size);
            return close_checked(fd, err);
        }
    }
    err = write_fully(fd, data.substr(0, std::min<std::uint64_t>(data.size(), old_size)), 0, true);
    if (err == DOS_OK && data.size() < old_size && !cut_to(fd, data.size()))
        err = dos_error(errno, DOS_WRITE_ERROR);
    if (err != DOS_OK) {
        failed(err, errno);
        if (have_old) write_fully(fd, old, 0, true);
        cut_to(fd, old_size);
    }
    return close_checked(fd, err);
}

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

bool LinuxFiles::exists(const std::string& path) { return resolve_path(path).error == DOS_OK; }

bool LinuxFiles::can_read(const std::string& path) {
    int fd = open_regular(path, O_RDONLY, DOS_FILE_NOT_FOUND);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

int LinuxFiles::read_all(const std::string& path, std::string& out) {
    int fd = open_regular(path, O_RDONLY, DOS_READ_PAST_EOF);
    if (fd < 0) return -fd;
    out.clear();
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = failed(dos_error(errno, DOS_READ_PAST_EOF), errno);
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
    int fd = open_regular(path, O_RDONLY, DOS_READ_PAST_EOF);
    if (fd < 0) return -fd;
    int err = DOS_OK;
    if (!read_fully(fd, offset, n, out)) {
        err = errno ? failed(dos_error(errno, DOS_READ_PAST_EOF), errno) : DOS_READ_PAST_EOF;
        out.clear();
    }
    ::close(fd);
    return err;
}

int LinuxFiles::size(const std::string& path, std::uint64_t& out) {
    int fd = open_regular(path, O_RDONLY, DOS_FILE_NOT_FOUND);
    if (fd == -DOS_ACCESS_DENIED && last_errno == EACCES)
        fd = open_regular(path, O_WRONLY, DOS_FILE_NOT_FOUND);
    if (fd < 0) return -fd;
    struct stat st;
    int err = DOS_OK;
    if (::fstat(fd, &st) == 0) out = static_cast<std::uint64_t>(st.st_size);
    else err = failed(DOS_FILE_NOT_FOUND, errno);
    ::close(fd);
    return err;
}

int LinuxFiles::write_all(const std::string& path, std::string_view data) {
    ResolvedPath r = resolve_path(path);
    if (r.error == DOS_OK) return rewrite_in_place(r.path, data);
    if (r.error != DOS_FILE_NOT_FOUND) return failed(r.error, ENOENT);
    return write_new(r.path, data, true);
}

int LinuxFiles::create_with(const std::string& path, std::string_view data) {
    ResolvedPath r = resolve_path(path);
    if (r.error == DOS_OK) return DOS_FILE_EXISTS;
    if (r.error != DOS_FILE_NOT_FOUND) return failed(r.error, ENOENT);
    return write_new(r.path, data, false);
}

int LinuxFiles::append(const std::string& path, std::string_view data) {
    int fd = open_regular(path, O_RDWR | O_APPEND, DOS_WRITE_ERROR);
    const bool readable = fd >= 0;
    if (fd == -DOS_ACCESS_DENIED && last_errno == EACCES)
        fd = open_regular(path, O_WRONLY | O_APPEND, DOS_WRITE_ERROR);
    if (fd < 0) return -fd;
    struct stat st;
    if (::fstat(fd, &st) != 0) return close_checked(fd, failed(DOS_WRITE_ERROR, errno));
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    // A Ctrl-Z end-of-file mark near the end: the text goes in its place.
    std::string tail;
    std::uint64_t text_end = size;
    const std::size_t look = static_cast<std::size_t>(std::min<std::uint64_t>(size, TEXT_TAIL));
    if (readable && read_fully(fd, size - look, look, tail)) {
        text_end = size - look + text_append_at(tail);
        tail.erase(0, text_append_at(tail));
    } else {
        tail.clear();
    }
    if (text_end < size && !cut_to(fd, text_end))
        return close_checked(fd, failed(DOS_WRITE_ERROR, errno));
    int err = write_fully(fd, data, 0, false);
    if (err != DOS_OK) {
        failed(err, errno);
        cut_to(fd, text_end);
        if (!tail.empty()) write_fully(fd, tail, 0, false);
    }
    return close_checked(fd, err);
}

int LinuxFiles::write_at(const std::string& path, std::uint64_t offset, std::string_view data) {
    int fd = open_regular(path, O_WRONLY, DOS_WRITE_ERROR);
    if (fd < 0) return -fd;
    struct stat st;
    if (::fstat(fd, &st) != 0) return close_checked(fd, failed(DOS_WRITE_ERROR, errno));
    int err = write_fully(fd, data, offset, true);
    if (err != DOS_OK) {
        failed(err, errno);
        // Never a torn record at the end: what the write added goes again.
        if (offset + data.size() > static_cast<std::uint64_t>(st.st_size))
            cut_to(fd, static_cast<std::uint64_t>(st.st_size));
    }
    return close_checked(fd, err);
}

namespace {

std::string owner_text() { return std::to_string(::getpid()) + "\r\n"; }

// The file made whole with the owner's process id, then linked into place
// in one step: nobody sees it without its owner, and a process killed on
// the way leaves nothing. 1 made, 0 there already, -1 not done this way
// (no O_TMPFILE on this file system, no /proc): errno says why.
int link_owned(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const int fd = open_retrying(dir.c_str(), O_TMPFILE | O_WRONLY);
    if (fd < 0) return -1;
    const std::string owner = owner_text();
    const bool written = ::write(fd, owner.data(), owner.size()) == static_cast<ssize_t>(owner.size());
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const int linked = written ? ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(),
                                          AT_SYMLINK_FOLLOW)
                               : -1;
    const int saved = errno;
    ::close(fd);
    errno = saved;
    if (linked == 0) return 1;
    return written && saved == EEXIST ? 0 : -1;
}

}  // namespace

int LinuxFiles::create_exclusive(const std::string& path) {
    ResolvedPath r = resolve_path(path);
    if (r.error == DOS_OK) return DOS_FILE_EXISTS;
    if (r.error != DOS_FILE_NOT_FOUND) return failed(r.error, ENOENT);
    const int linked = link_owned(r.path);
    if (linked >= 0) return linked == 1 ? DOS_OK : DOS_FILE_EXISTS;
    int fd = open_retrying(r.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
    if (fd < 0) return errno == EEXIST ? DOS_FILE_EXISTS : failed(dos_error(errno, DOS_WRITE_ERROR), errno);
    // The owner written after the create: a process killed between the two
    // leaves a file without one, which only the stale-lock rule takes away.
    const std::string owner = owner_text();
    (void)!::write(fd, owner.data(), owner.size());
    return close_checked(fd, DOS_OK);
}

int LinuxFiles::remove(const std::string& path) {
    ResolvedPath r = resolve_path(path);
    if (r.error != DOS_OK) return r.error;
    if (::unlink(r.path.c_str()) != 0) return failed(dos_error(errno, DOS_ACCESS_DENIED), errno);
    return DOS_OK;
}

int LinuxFiles::rename(const std::string& from, const std::string& to) {
    ResolvedPath src = resolve_path(from);
    if (src.error != DOS_OK) return failed(src.error, ENOENT);
    // An existing target keeps the spelling it has on disk.
    ResolvedPath dst = resolve_path(to);
    if (dst.error == DOS_PATH_NOT_FOUND) return failed(dst.error, ENOENT);
    if (::rename(src.path.c_str(), dst.path.c_str()) != 0)
        return failed(dos_error(errno, DOS_ACCESS_DENIED), errno);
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

std::string not_a_regular_file(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
    if (S_ISDIR(st.st_mode)) return "a directory";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
    if (S_ISFIFO(st.st_mode)) return "a FIFO";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    return "not a regular file";
}

}  // namespace platform
