// The disk on Linux: the Files seam over POSIX calls.
//
// Names resolve without regard to case, as on the host system: the exact
// path is tried first; otherwise each component that is not there is looked
// up in its directory's listing ignoring ASCII case. A new file gets the
// name as the code spells it, in the directory that resolved. Failures come
// back as the DOS run-time's error numbers.
#pragma once

#include <string>

#include "platform/files.h"

namespace platform {

struct LinuxFiles final : Files {
    bool exists(const std::string& path) override;
    bool can_read(const std::string& path) override;
    int read_all(const std::string& path, std::string& out) override;
    int read_at(const std::string& path, std::uint64_t offset, std::size_t n,
                std::string& out) override;
    int size(const std::string& path, std::uint64_t& out) override;
    int write_all(const std::string& path, std::string_view data) override;
    int create_with(const std::string& path, std::string_view data) override;
    int append(const std::string& path, std::string_view data) override;
    int write_at(const std::string& path, std::uint64_t offset, std::string_view data) override;
    int create_exclusive(const std::string& path) override;
    int remove(const std::string& path) override;
    int rename(const std::string& from, const std::string& to) override;
    std::string reason() override { return last_reason; }

    std::string last_reason;        // the system's words for the last failure
    int last_errno = 0;             // and its number (0: not a regular file)

private:
    int failed(int dos, int sys);
    int close_checked(int fd, int err);
    int open_regular(const std::string& path, int flags, int fallback);
    int write_new(const std::string& target, std::string_view data, bool replace);
    int rewrite_in_place(const std::string& path, std::string_view data);
};

// Where a name leads on disk. `error` is DOS_OK when the file is there
// (path is its real name), DOS_FILE_NOT_FOUND when only the last component
// is missing (path is where a new file of that name goes), and
// DOS_PATH_NOT_FOUND when a directory on the way is missing.
struct ResolvedPath {
    std::string path;
    int error = DOS_OK;
};
ResolvedPath resolve_path(const std::string& path);

// What is at `path` when it is there but no regular file: "a directory",
// "a device", "a FIFO", "a socket"; empty otherwise.
std::string not_a_regular_file(const std::string& path);

// The directory of the running executable, ending in '/'.
std::string executable_dir();
// The current directory, ending in '/'; "./" when it cannot be told.
std::string current_dir();

}  // namespace platform
