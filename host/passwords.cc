// Password hashes with libsodium, kept in the host's PASSWORD.DAT.
#include "host/passwords.h"

#include <sodium.h>

#include "platform/dos_file.h"
#include "platform/linux_private_file.h"
#include "platform/runtime.h"
#include "session/lock_file.h"

namespace host {
namespace {

// sodium_init is idempotent and cheap once done.
bool sodium_ready() { return sodium_init() >= 0; }

// Reads the file into `out`; a missing file is none kept yet. The DOS
// error number when it is there but cannot be read.
std::uint16_t load_passwords(platform::Files& files, const std::string& path,
                             std::map<std::uint16_t, std::string>& out) {
    std::string text;
    const std::uint16_t e = files.read_all(path, text);
    if (e == platform::DOS_FILE_NOT_FOUND) return platform::DOS_OK;
    if (e != platform::DOS_OK) return e;
    platform::TextReader r{text, 0};
    while (!r.eof()) {
        const std::string line = r.read_line(1024);
        const std::size_t sp = line.find(' ');
        if (sp == 0 || sp == std::string::npos || sp > 5) continue;
        if (line.find_first_not_of("0123456789") < sp) continue;
        const unsigned long record = std::stoul(line.substr(0, sp));
        if (record > 0xFFFF || sp + 1 >= line.size()) continue;
        out[static_cast<std::uint16_t>(record)] = line.substr(sp + 1);
    }
    return platform::DOS_OK;
}

}  // namespace

std::string password_path(const Installation& inst) { return inst.host_dir + "PASSWORD.DAT"; }

std::string hash_password(std::string_view password) {
    char out[crypto_pwhash_STRBYTES];
    if (!sodium_ready() ||
        crypto_pwhash_str(out, password.data(), password.size(), PASSWORD_OPSLIMIT,
                          PASSWORD_MEMLIMIT) != 0)
        return {};
    return out;
}

bool password_matches(const std::string& hash, std::string_view password) {
    if (!sodium_ready() || hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
    char str[crypto_pwhash_STRBYTES] = {};
    hash.copy(str, hash.size());
    return crypto_pwhash_str_verify(str, password.data(), password.size()) == 0;
}

std::map<std::uint16_t, std::string> read_passwords(platform::Files& files, const std::string& path) {
    std::map<std::uint16_t, std::string> out;
    if (const std::uint16_t e = load_passwords(files, path, out))
        platform::file_error(e, path + ": the password file cannot be read");
    return out;
}

bool store_password(platform::Files& files, platform::Clock& clock, const std::string& path,
                    std::uint16_t record, const std::string& hash, std::string& error,
                    bool* taken) {
    session::lock_file(files, clock, path);
    std::map<std::uint16_t, std::string> all;
    if (const std::uint16_t e = load_passwords(files, path, all)) {
        session::unlock_file(files, path);
        error = path + ": cannot be read (error " + std::to_string(e) + ")";
        return false;
    }
    if (taken) {
        *taken = all.count(record) != 0;
        if (*taken) {
            session::unlock_file(files, path);
            return false;
        }
    }
    all[record] = hash;
    std::string text;
    for (const auto& [number, h] : all) text += std::to_string(number) + " " + h + "\r\n";
    const bool ok = platform::replace_private_file(path, text, error);
    session::unlock_file(files, path);
    return ok;
}

}  // namespace host
