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

    // True when something is at the path, whatever it is and whether or not
    // it can be read: a file that is there is never taken for a missing one.
    virtual bool exists(const std::string& path) = 0;
    // True when the file exists and can be opened for reading.
    virtual bool can_read(const std::string& path) = 0;

    // Every call below opens regular files only: a FIFO, a device or a
    // directory in a file's place is DOS_ACCESS_DENIED, at once.

    // The whole file.
    virtual int read_all(const std::string& path, std::string& out) = 0;
    // Exactly n bytes at offset; fewer is DOS_READ_PAST_EOF.
    virtual int read_at(const std::string& path, std::uint64_t offset, std::size_t n,
                        std::string& out) = 0;
    virtual int size(const std::string& path, std::uint64_t& out) = 0;
    // Makes the file hold exactly data, all or nothing. A new file is
    // written aside (a temporary created exclusively, never through a link)
    // and renamed into place; an existing one is rewritten where it is, so
    // it keeps its owner, mode and links, and keeps its old bytes when the
    // write fails.
    virtual int write_all(const std::string& path, std::string_view data) = 0;
    // Creates the file holding data only when none exists (DOS_FILE_EXISTS
    // otherwise), all or nothing: nobody ever sees it half-written.
    virtual int create_with(const std::string& path, std::string_view data) = 0;
    // Appends to an existing text file (DOS_FILE_NOT_FOUND when there is
    // none), before a Ctrl-Z end-of-file mark in its last 128 bytes that
    // only line ends follow (text_append_at), as DOS text appends do. A
    // failed append leaves the file as it was.
    virtual int append(const std::string& path, std::string_view data) = 0;
    // Writes into an existing file at offset, growing it when needed; a
    // failed write that grew the file cuts it back to its old length.
    virtual int write_at(const std::string& path, std::uint64_t offset,
                         std::string_view data) = 0;
    // Creates a file only when none exists; DOS_FILE_EXISTS otherwise.
    // Testing for the file and creating it are one step. For lock files: it
    // holds the creating process's id and a line end (never read by those
    // who wait for the lock; a starting server looks whether that process
    // still lives), or nothing where the system cannot tell.
    virtual int create_exclusive(const std::string& path) = 0;
    virtual int remove(const std::string& path) = 0;
    // Renames, replacing the target in one step when it exists.
    virtual int rename(const std::string& from, const std::string& to) = 0;

    // The system's own words for the last failure ("No space left on
    // device"), for messages to the sysop; empty when there are none.
    virtual std::string reason() { return {}; }
};

// Where a text append starts in a file whose last bytes (at most the last
// TEXT_TAIL of them) are `tail`: at a Ctrl-Z end-of-file mark followed by
// nothing but line ends (CR, LF) and further marks, the first of them; else
// at the end. A mark with other text after it is not the file's end: that
// text is someone's, and stays. Returns the offset into tail.
constexpr std::size_t TEXT_TAIL = 128;
inline std::size_t text_append_at(std::string_view tail) {
    std::size_t at = tail.size();
    for (std::size_t i = tail.size(); i > 0; --i) {
        const char c = tail[i - 1];
        if (c == '\x1A')
            at = i - 1;
        else if (c != '\r' && c != '\n')
            break;
    }
    return at;
}

}  // namespace platform
