// The host's characters in PLAYER.DAT, as callers find and create them: a
// name is looked up without regard to case among the characters' names and
// second names, and a new name becomes a new record at the end of the file
// with a beginner's values, under PLAYER.DAT's lock (the door takes the
// same lock around its reads and write-back).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/demo.h"
#include "host/passwords.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace host {

constexpr std::size_t NAME_MAX_LENGTH = 20;     // PLAYER.DAT's name field

// Why a name cannot be a character's; empty when it can. Printable ASCII
// and the letters of code page 437 (é, ë, ñ, ß, ...) only, no colour-code
// backtick, 2 to 20 characters, no blanks at its ends.
std::string name_problem(std::string_view name);
// A code page 437 byte that is a letter (from 128 up: Ç to Ñ, ß).
bool cp437_letter(unsigned char b);

// The record of the character called `name` (its name or second name, any
// case), if there is one.
std::optional<std::uint16_t> find_character(platform::Files& files, const Installation& inst,
                                            std::string_view name);

// A beginner called `name`, sex 0 (male) or 5 (female).
formats::PlayerRecord new_character(std::string_view name, std::uint8_t sex);

// What making a character came to.
struct MadeCharacter {
    std::optional<std::uint16_t> record;    // the new character's
    bool taken = false;                     // another node took the name meanwhile
    std::string trouble;                    // a file failed: the file and why; nothing was made
};

// Makes a new character that belongs to `owner` (passwords.h). Under
// PLAYER.DAT's lock the owner's line for the next record goes into
// PASSWORD.DAT first, then the record onto PLAYER.DAT's end; when the
// record cannot be written, the line is taken out again. So a record is
// never there without its owner: a process killed between the two leaves
// at most a line for a record that does not exist, which the next new
// character replaces (and serve's start takes out). No lock is left held,
// however it ends.
MadeCharacter add_character(platform::Files& files, platform::Clock& clock,
                            const Installation& inst, const formats::PlayerRecord& p,
                            const Owner& owner);

// Sets the sex (0 male, 5 female) of the character at `record`, under
// PLAYER.DAT's lock; a file that fails is a run-time error.
void set_character_sex(platform::Files& files, platform::Clock& clock, const Installation& inst,
                       std::uint16_t record, std::uint8_t sex);

// A character in play: velmhost serve and velmhost door each hold the byte
// of its record in this file (platform/linux_held_lock.h) from before the
// door starts until it has ended, so that no character is played on two
// nodes at once, whichever of them started it.
std::string in_play_lock_path(const Installation& inst);
// A node's byte of the same file, past the characters': held from a call's
// start to its end, so that serve, door and play never run two doors on
// one node's files (INFO.<n>) at once.
constexpr std::uint32_t NODE_LOCK_BASE = 0x10000;
inline std::uint32_t node_lock_slot(int node) {
    return NODE_LOCK_BASE + static_cast<std::uint32_t>(node);
}

}  // namespace host
