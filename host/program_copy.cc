// Copy aside and rename, or skip an unchanged copy.
#include "host/program_copy.h"

#include <filesystem>
#include <fstream>
#include <cstring>
#include <system_error>
#include <vector>

namespace host {
namespace {

namespace fs = std::filesystem;

bool same_bytes(const std::string& a, const std::string& b) {
    std::error_code ec;
    // The target must be a regular file of the same size. Any filesystem error counts as a
    // difference, so a copy follows.
    if (!fs::is_regular_file(b, ec) || fs::file_size(a, ec) != fs::file_size(b, ec) || ec)
        return false;
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    std::vector<char> ba(1 << 16), bb(1 << 16);
    // Compares in 64 KiB blocks and stops at the first block whose length or bytes differ.
    while (fa && fb) {
        fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
        fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
        if (fa.gcount() != fb.gcount() ||
            std::memcmp(ba.data(), bb.data(), static_cast<std::size_t>(fa.gcount())) != 0)
            return false;
    }
    return fa.eof() && fb.eof();
}

}  // namespace

bool copy_program(const std::string& from, const std::string& to, std::string& error) {
    // An identical target is left untouched, so a program already running from it is never
    // disturbed.
    if (same_bytes(from, to)) return true;
    const std::string temp = to + ".new";
    std::error_code ec;
    // Clears a ".new" file left by an earlier failed attempt before copying.
    fs::remove(temp, ec);
    if (fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec)) {
        // Gives the copy the source's mode, so the executable bits carry over.
        fs::permissions(temp, fs::status(from, ec).permissions(), ec);
        // The rename swaps in the new file in one step; a process still running the old file keeps
        // its old inode.
        if (!ec) fs::rename(temp, to, ec);
    }
    if (!ec) return true;
    error = "cannot copy " + from + " to " + to + ": " + ec.message();
    // The message is built before this call reuses `ec`, so cleaning up the temporary file cannot
    // overwrite the reason.
    fs::remove(temp, ec);
    return false;
}

}  // namespace host
