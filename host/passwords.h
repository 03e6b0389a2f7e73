// The demo host's passwords: PASSWORD.DAT beside PLAYER.DAT, a file of the
// host's own (PLAYER.DAT's layout has no room for one). One line per
// character that has a password, "RECORD HASH" with CR LF, where HASH is
// libsodium's crypto_pwhash_str string (Argon2id, memory-hard, salted; it
// carries its own parameters, so stronger settings later still verify old
// lines). The password itself is never stored nor logged. The file is
// replaced whole and only its owner may read it.
//
// Cost: opslimit 2 and 16 MiB per hash, about 30 ms on one core of the
// machine this was written on: enough to make guessing dear, small enough
// for a login on a busy relay and for fast tests.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "host/demo.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace host {

constexpr unsigned long long PASSWORD_OPSLIMIT = 2;
constexpr std::size_t PASSWORD_MEMLIMIT = 16u << 20;

std::string password_path(const Installation& inst);

// The hash string for a password; empty when the library failed (out of
// memory).
std::string hash_password(std::string_view password);
bool password_matches(const std::string& hash, std::string_view password);

// Record number -> hash. A missing file is an empty map; lines that do not
// read are skipped. A file that is there but cannot be read is a run-time
// error: it never passes for one that keeps no passwords.
std::map<std::uint16_t, std::string> read_passwords(platform::Files& files, const std::string& path);
// Sets (or replaces) the hash of one record under the file's lock. False,
// with the reason, when the file could not be read or written; it is
// unchanged then. With `taken`, a record that has a hash already keeps it:
// false, and *taken set (someone else claimed the character meanwhile).
bool store_password(platform::Files& files, platform::Clock& clock, const std::string& path,
                    std::uint16_t record, const std::string& hash, std::string& error,
                    bool* taken = nullptr);

}  // namespace host
