// Clearing what killed processes left; see linux_leftovers.h.
#include "platform/linux_leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/text.h"

namespace platform {
namespace {

constexpr std::size_t OWNER_MAX = 32;   // a lock holds a process id and a line end

// A decimal process id; 0 when the text is none.
long pid_of(std::string_view text) {
    // Only digits, at most ten of them, reach std::stol; a value of 0 counts as no id, the same as
    // text that is not a number.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return 0;
    const long pid = std::stol(std::string(text));
    return pid > 0 ? pid : 0;
}

// The owner recorded in a lock file: 0 none (empty, unreadable, not one).
long lock_owner(const std::string& path) {
    // O_NOFOLLOW refuses a symbolic link as the lock, and O_NONBLOCK keeps the open from waiting
    // when the name is a FIFO.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    char buf[OWNER_MAX + 1];
    // Reading one byte past OWNER_MAX tells an overlong file (n == 33) from one that just fits;
    // such a file, an empty one and a failed read all give 0.
    const ssize_t n = ::read(fd, buf, OWNER_MAX + 1);
    ::close(fd);
    if (n <= 0 || n > static_cast<ssize_t>(OWNER_MAX)) return 0;
    std::string_view text(buf, static_cast<std::size_t>(n));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    return pid_of(text);
}

// The process id in a temporary file's name, 0 when it is none of ours.
long temp_owner(const std::string& name) {
    // "PASSWORD.DAT.new4242" gives 4242; a name beginning with ".new" (at == 0) is skipped, and
    // "NOTES.new" leaves empty text, hence 0.
    if (const std::size_t at = name.rfind(".new"); at != std::string::npos && at > 0)
        return pid_of(std::string_view(name).substr(at + 4));
    if (!name.ends_with(".$$$")) return 0;
    const std::string_view stem = std::string_view(name).substr(0, name.size() - 4);
    // For "INFO.7.4242.0.$$$" the stem is "INFO.7.4242.0": the part after n_dot must be digits,
    // and the id lies between the dot before it and n_dot, giving 4242.
    const std::size_t n_dot = stem.rfind('.');
    if (n_dot == std::string_view::npos || n_dot == 0 || n_dot + 1 == stem.size() ||
        stem.find_first_not_of("0123456789", n_dot + 1) != std::string_view::npos)
        return 0;
    const std::size_t pid_dot = stem.rfind('.', n_dot - 1);
    if (pid_dot == std::string_view::npos) return 0;
    return pid_of(stem.substr(pid_dot + 1, n_dot - pid_dot - 1));
}

// lstat does not follow links, so a symbolic link or a directory never counts as regular and is
// passed over.
bool regular(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string removed(const std::string& path, const std::string& name, long pid) {
    if (::unlink(path.c_str()) != 0)
        return name + ": left, cannot be removed: " + std::strerror(errno);
    return name + ": removed, its owner (process " + std::to_string(pid) + ") is gone";
}

// One lock file: removed when its owner is gone, else kept and said why.
void clear_lock(const std::string& path, const std::string& name, std::vector<std::string>& out) {
    const long pid = lock_owner(path);
    if (pid == 0) {
        out.push_back(name + ": left, no owner recorded (taken over when it is " +
                      "waited for 3 seconds)");
        return;
    }
    // A lock that names this process itself is removed as well as one whose owner is gone.
    if (pid == ::getpid() || !process_alive(pid)) out.push_back(removed(path, name, pid));
    else out.push_back(name + ": kept, held by process " + std::to_string(pid));
}

}  // namespace

bool process_alive(long pid) {
    // Signal 0 only checks that the process exists; EPERM means it exists under another user, so
    // it counts as alive.
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

std::vector<std::string> clear_leftovers(const std::string& dir,
                                         const std::vector<std::string>& locks) {
    std::vector<std::string> out;
    // The unique_ptr closes the directory on every return.
    const std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
    if (!d) return out;
    while (const dirent* e = ::readdir(d.get())) {
        const std::string name = e->d_name;
        const std::string path = dir + name;
        if (name == "." || name == ".." || !regular(path)) continue;
        bool is_lock = false;
        // Both names go through upper_text, so "password.dax" matches "PASSWORD.DAX".
        for (const std::string& lock : locks) is_lock = is_lock || upper_text(lock) == upper_text(name);
        if (is_lock) {
            clear_lock(path, name, out);
        } else if (const long pid = temp_owner(name); pid > 0 && pid != ::getpid() &&
                                                      !process_alive(pid)) {
            // A temporary file goes only when its id names another process that is not alive;
            // files carrying this process's id stay.
            out.push_back(removed(path, name, pid));
        }
    }
    return out;
}

}  // namespace platform
