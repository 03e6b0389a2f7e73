// Password hashes with libsodium and the owners of characters, kept in the
// host's PASSWORD.DAT.
#include "host/passwords.h"

#include <sodium.h>

#include <functional>

#include "platform/dos_file.h"
#include "platform/linux_private_file.h"
#include "platform/runtime.h"
#include "session/lock_file.h"

namespace host {
namespace {

// A PASSWORD.DAT line is "<record> <hash>", optionally followed by " utf8" or " cp437", or
// "<record> BBS:<tag>".
constexpr std::string_view BBS_PREFIX = "BBS:";
constexpr std::size_t BBS_TAG_MAX = 20;

// sodium_init is idempotent and cheap once done.
bool sodium_ready() { return sodium_init() >= 0; }

// False for any malformed line; load_owners then skips it.
bool read_owner_line(const std::string& line, std::uint16_t& record, Owner& owner) {
    const std::size_t sp = line.find(' ');
    // At most five digits before the space, enough for 65535.
    if (sp == 0 || sp == std::string::npos || sp > 5) return false;
    // A non-digit before the space rejects the line, e.g. "12a x"; with digits only, stoul cannot
    // throw or overflow here.
    if (line.find_first_not_of("0123456789") < sp) return false;
    const unsigned long number = std::stoul(line.substr(0, sp));
    // "70000 x" is rejected as too large, and "12 " as having nothing after the space.
    if (number > 0xFFFF || sp + 1 >= line.size()) return false;
    const std::string rest = line.substr(sp + 1);
    // Cleared so no field from an earlier use of `owner` survives.
    owner = {};
    if (rest.starts_with(BBS_PREFIX)) {
        owner.bbs = rest.substr(BBS_PREFIX.size());
        if (!valid_bbs_tag(owner.bbs)) return false;
    } else {
        const std::size_t blank = rest.find(' ');
        owner.hash = rest.substr(0, blank);
        if (blank != std::string::npos) {
            const std::string term = rest.substr(blank + 1);
            // Any other terminal name is ignored and the line still accepted, with the hash alone.
            if (term == "utf8" || term == "cp437") owner.terminal = term;
        }
    }
    // Assigned only once every check has passed.
    record = static_cast<std::uint16_t>(number);
    return true;
}

// Reads the file into `out`; a missing file is none kept yet. The DOS
// error number when it is there but cannot be read.
std::uint16_t load_owners(platform::Files& files, const std::string& path,
                          std::map<std::uint16_t, Owner>& out) {
    std::string text;
    const std::uint16_t e = files.read_all(path, text);
    if (e == platform::DOS_FILE_NOT_FOUND) return platform::DOS_OK;
    if (e != platform::DOS_OK) return e;
    platform::TextReader r{text, 0};
    while (!r.eof()) {
        std::uint16_t record = 0;
        Owner owner;
        // A later line for the same record replaces an earlier one.
        if (read_owner_line(r.read_line(1024), record, owner)) out[record] = owner;
    }
    return platform::DOS_OK;
}

// The inverse of read_owner_line, in ascending record order: {3: hash "H", terminal "utf8"} gives
// "3 H utf8\r\n", {7: bbs "NET"} gives "7 BBS:NET\r\n".
std::string owners_text(const std::map<std::uint16_t, Owner>& all) {
    std::string text;
    for (const auto& [number, o] : all)
        text += std::to_string(number) + " " +
                (o.bbs.empty() ? o.hash + (o.terminal.empty() ? "" : " " + o.terminal)
                               : std::string(BBS_PREFIX) + o.bbs) +
                "\r\n";
    return text;
}

// Reads the file under its lock, lets `change` edit what it holds, and
// writes it back whole when `change` says so. False, with the file and the
// reason, when it could not be read or written.
bool edit_owners(platform::Files& files, platform::Clock& clock, const std::string& path,
                 std::string& error,
                 const std::function<bool(std::map<std::uint16_t, Owner>&)>& change) {
    // The lock lives until the function returns, so it covers the read, the change and the write.
    session::FileLock lock(files, clock, path);
    std::map<std::uint16_t, Owner> all;
    if (const std::uint16_t e = load_owners(files, path, all)) {
        std::string why = files.reason();
        error = path + ": cannot be read (" + (why.empty() ? "error " + std::to_string(e) : why) + ")";
        return false;
    }
    // A change that reports nothing to do skips the write and counts as success.
    if (!change(all)) return true;
    // The file is rewritten whole from the map, so lines skipped as malformed on load are gone
    // after any edit.
    return platform::replace_private_file(path, owners_text(all), error);
}

}  // namespace

std::string password_path(const Installation& inst) { return inst.host_dir + "PASSWORD.DAT"; }

std::string hash_password(std::string_view password) {
    // crypto_pwhash_str writes a NUL-terminated string that fits this buffer; "" is returned when
    // libsodium fails.
    char out[crypto_pwhash_STRBYTES];
    if (!sodium_ready() ||
        crypto_pwhash_str(out, password.data(), password.size(), PASSWORD_OPSLIMIT,
                          PASSWORD_MEMLIMIT) != 0)
        return {};
    return out;
}

bool password_matches(const std::string& hash, std::string_view password) {
    // A hash that long would leave no room for the NUL; the zeroed buffer ends the copied text.
    if (!sodium_ready() || hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
    char str[crypto_pwhash_STRBYTES] = {};
    hash.copy(str, hash.size());
    return crypto_pwhash_str_verify(str, password.data(), password.size()) == 0;
}

bool valid_bbs_tag(std::string_view tag) {
    // 1 to 20 letters, digits, '-' or '_': "my-bbs_2" passes, "my bbs" does not.
    if (tag.empty() || tag.size() > BBS_TAG_MAX) return false;
    for (char ch : tag)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-' && ch != '_') return false;
    return true;
}

// Takes no lock; a file that is there but unreadable goes to platform::file_error with the path.
std::map<std::uint16_t, Owner> read_owners(platform::Files& files, const std::string& path) {
    std::map<std::uint16_t, Owner> out;
    if (const std::uint16_t e = load_owners(files, path, out))
        platform::file_error(e, path + ": the password file cannot be read");
    return out;
}

// With `taken` given, an existing entry for the record is left alone and *taken reports it; with
// null, any entry is overwritten.
bool store_owner(platform::Files& files, platform::Clock& clock, const std::string& path,
                 std::uint16_t record, const Owner& owner, std::string& error, bool* taken) {
    bool was_taken = false;
    const bool ok = edit_owners(files, clock, path, error, [&](auto& all) {
        was_taken = taken && all.count(record) != 0;
        // Returning false skips the write, so the existing entry stays as it was.
        if (was_taken) return false;
        all[record] = owner;
        return true;
    });
    if (taken) *taken = was_taken;
    // An occupied record gives false with `error` untouched; only *taken tells it from a file
    // failure.
    return ok && !was_taken;
}

bool store_terminal(platform::Files& files, platform::Clock& clock, const std::string& path,
                    std::uint16_t record, const std::string& terminal, std::string& error) {
    // Missing entries, BBS entries (no hash) and an unchanged terminal write nothing and still
    // return true.
    return edit_owners(files, clock, path, error, [&](auto& all) {
        const auto it = all.find(record);
        if (it == all.end() || it->second.hash.empty() || it->second.terminal == terminal) return false;
        it->second.terminal = terminal;
        return true;
    });
}

bool remove_owner(platform::Files& files, platform::Clock& clock, const std::string& path,
                  std::uint16_t record, std::string& error) {
    return edit_owners(files, clock, path, error,
                       [&](auto& all) { return all.erase(record) != 0; });
}

// Drops every entry numbered `records` or higher and returns how many went, or -1 when the file
// could not be read or written.
int drop_owners_from(platform::Files& files, platform::Clock& clock, const std::string& path,
                     std::uint32_t records, std::string& error) {
    int dropped = 0;
    const bool ok = edit_owners(files, clock, path, error, [&](auto& all) {
        // `records` is clamped to 0xFFFF to fit the map's key: for 10 the scan starts at 10 and
        // drops 10 and up; for 70000 it starts at 65535, which the next line keeps, so nothing is
        // dropped.
        for (auto it = all.lower_bound(static_cast<std::uint16_t>(std::min<std::uint32_t>(records, 0xFFFF)));
             it != all.end();) {
            if (it->first < records) { ++it; continue; }
            it = all.erase(it);
            ++dropped;
        }
        return dropped > 0;
    });
    return ok ? dropped : -1;
}

}  // namespace host
