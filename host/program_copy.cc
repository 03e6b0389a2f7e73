// Copy aside and rename, or skip an unchanged copy.
#include "host/program_copy.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace host {
namespace {

namespace fs = std::filesystem;

bool same_bytes(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (!fs::is_regular_file(b, ec) || fs::file_size(a, ec) != fs::file_size(b, ec) || ec)
        return false;
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    return std::equal(std::istreambuf_iterator<char>(fa), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(fb), std::istreambuf_iterator<char>());
}

}  // namespace

bool copy_program(const std::string& from, const std::string& to, std::string& error) {
    if (same_bytes(from, to)) return true;
    const std::string temp = to + ".new";
    std::error_code ec;
    fs::remove(temp, ec);
    if (fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec)) {
        fs::permissions(temp, fs::status(from, ec).permissions(), ec);
        if (!ec) fs::rename(temp, to, ec);
    }
    if (!ec) return true;
    error = "cannot copy " + from + " to " + to + ": " + ec.message();
    fs::remove(temp, ec);
    return false;
}

}  // namespace host
