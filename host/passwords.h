// The demo host's passwords and owners: PASSWORD.DAT beside PLAYER.DAT, a
// file of the host's own (PLAYER.DAT's layout has no room for them). Every
// character has at most one owner, one line each, with CR LF:
//   "RECORD HASH"      a caller of this host, who chose a password; HASH is
//                      libsodium's crypto_pwhash_str string (Argon2id,
//                      memory-hard, salted; it carries its own parameters,
//                      so stronger settings later still verify old lines);
//   "RECORD HASH TERM" the same, with the terminal the caller chose last
//                      ("utf8" or "cp437"), offered first next time;
//   "RECORD BBS:TAG"   the callers of a BBS that hands them over, such as
//                      velmhost door's ("BBS:door"); they give no password
//                      here, the BBS has checked them.
// A line of an older build ("RECORD HASH") reads as it always did, and an
// older build takes a BBS line for a hash that no password matches. A
// character without a line (the demo's own) belongs to nobody yet. The
// password itself is never stored nor logged. The file is replaced whole
// and only its owner may read it.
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

// velmhost door's tag: the BBS software that starts it has checked the caller.
constexpr const char* DOOR_BBS = "door";

// Who a character belongs to: one of the two is set.
struct Owner {
    std::string hash;       // a caller of this host: the hash of the password
    std::string bbs;        // a BBS's callers: the BBS's tag
    std::string terminal;   // a caller of this host: "utf8", "cp437" or not told yet ("")
};

inline Owner caller_owner(std::string hash) {
    Owner o;
    o.hash = std::move(hash);
    return o;
}
inline Owner bbs_owner(std::string tag) {
    Owner o;
    o.bbs = std::move(tag);
    return o;
}

std::string password_path(const Installation& inst);

// The hash string for a password; empty when the library failed (out of
// memory).
std::string hash_password(std::string_view password);
bool password_matches(const std::string& hash, std::string_view password);

// A tag is 1 to 20 letters, digits, '-' or '_'.
bool valid_bbs_tag(std::string_view tag);

// Record -> owner. A missing file is an empty map; lines that do not read
// are skipped. A file that is there but cannot be read is a run-time
// error: it never passes for one that keeps no owners.
std::map<std::uint16_t, Owner> read_owners(platform::Files& files, const std::string& path);
// Records the owner of one record under the file's lock. False, with the
// file and the reason in `error`, when the file could not be read or
// written; it is unchanged then. With `taken`, a record that has an owner
// already keeps it: false, and *taken set (someone else claimed the
// character meanwhile); without, the line is replaced.
bool store_owner(platform::Files& files, platform::Clock& clock, const std::string& path,
                 std::uint16_t record, const Owner& owner, std::string& error,
                 bool* taken = nullptr);
// Keeps the terminal ("utf8" or "cp437") a caller of this host chose for
// the character at `record`, beside its password; nothing when the record
// has no password. False with the reason when the file could not be
// rewritten.
bool store_terminal(platform::Files& files, platform::Clock& clock, const std::string& path,
                    std::uint16_t record, const std::string& terminal, std::string& error);
// Takes the record's line out again (nothing happens when there is none);
// false with the reason when the file could not be rewritten.
bool remove_owner(platform::Files& files, platform::Clock& clock, const std::string& path,
                  std::uint16_t record, std::string& error);
// Takes out every line of a record past `records` (PLAYER.DAT's count): an
// owner kept for a character whose record never reached PLAYER.DAT. How
// many went; -1 with the reason when the file could not be rewritten.
int drop_owners_from(platform::Files& files, platform::Clock& clock, const std::string& path,
                     std::uint32_t records, std::string& error);

}  // namespace host
