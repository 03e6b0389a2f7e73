// The disk, as DOS offers it to the door and the setup program.
//
// One narrow seam: every call names a path, does its work and closes the
// file again, and answers 0 or the DOS run-time's error number. The real
// implementation (LinuxFiles) resolves names without regard to case, as the
// host system does; the test one (testing/fake_files.h) keeps files in
// memory. dos_file.h builds the run-time's text and record files on top and
// turns a failure into a run-time error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// DOS run-time error numbers used by the file layer.
enum DosError : std::uint16_t {
    DOS_OK = 0,
    DOS_FILE_NOT_FOUND = 2,
    DOS_PATH_NOT_FOUND = 3,
    DOS_TOO_MANY_FILES = 4,
    DOS_ACCESS_DENIED = 5,
    DOS_FILE_EXISTS = 80,       // create_exclusive found the file there
    DOS_READ_PAST_EOF = 100,
    DOS_WRITE_ERROR = 101,
    DOS_FILE_NOT_OPEN = 103,
    DOS_BAD_NUMERIC = 106,
};

struct Files {
    virtual ~Files() = default;

    // True when the file exists and can be opened for reading.
    virtual bool can_read(const std::string& path) = 0;
    // The whole file.
    virtual int read_all(const std::string& path, std::string& out) = 0;
    // Exactly n bytes at offset; fewer is DOS_READ_PAST_EOF.
    virtual int read_at(const std::string& path, std::uint64_t offset, std::size_t n,
                        std::string& out) = 0;
    virtual int size(const std::string& path, std::uint64_t& out) = 0;
    // Creates the file, or empties an existing one, and writes data.
    virtual int write_all(const std::string& path, std::string_view data) = 0;
    // Appends to an existing file (DOS_FILE_NOT_FOUND when there is none).
    virtual int append(const std::string& path, std::string_view data) = 0;
    // Writes into an existing file at offset, growing it when needed.
    virtual int write_at(const std::string& path, std::uint64_t offset,
                         std::string_view data) = 0;
    // Creates an empty file only when none exists; DOS_FILE_EXISTS otherwise.
    // Testing for the file and creating it are one step.
    virtual int create_exclusive(const std::string& path) = 0;
    virtual int remove(const std::string& path) = 0;
    // Renames, replacing the target in one step when it exists.
    virtual int rename(const std::string& from, const std::string& to) = 0;
};

}  // namespace platform
