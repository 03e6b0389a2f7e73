// Setting or clearing a character's password from the sysop's terminal.
#include "host/passwd_command.h"

#include <map>
#include <optional>

#include "formats/file_names.h"
#include "formats/player_record.h"
#include "host/call.h"
#include "platform/dos_file.h"
#include "host/characters.h"
#include "host/login.h"
#include "host/passwords.h"
#include "host/sysop_text.h"
#include "platform/linux_clock.h"
#include "platform/linux_files.h"
#include "platform/linux_io.h"
#include "platform/linux_sysop.h"
#include "platform/linux_terminal.h"
#include "platform/runtime.h"

namespace host {
namespace {

// A line typed on the terminal (in raw mode: no echo); Enter ends it,
// Backspace takes a character back, Ctrl-C (or the terminal's end) gives
// up: false.
bool read_secret(std::ostream& out, const std::string& prompt, std::string& typed) {
    out << prompt << std::flush;
    typed.clear();
    for (;;) {
        std::string key;
        // Waits with no time limit until the terminal has input, then takes one byte, so each key
        // is handled as it arrives.
        platform::wait_for_input(0, -1);
        // Zero or less is the end of input or an error; both give up.
        if (platform::io_read(0, key, 1) <= 0) return false;
        const char ch = key[0];
        if (ch == '\r' || ch == '\n') break;
        // 3 is Ctrl-C and 4 is Ctrl-D; they arrive here as bytes and end the prompt with nothing
        // entered.
        if (ch == 3 || ch == 4) return false;
        // The length check lets the text grow to one past PASSWORD_MAX_LENGTH, so an overlong
        // password is refused as too long by new_password rather than silently cut short.
        if ((ch == 8 || ch == 127) && !typed.empty()) typed.pop_back();
        else if (static_cast<unsigned char>(ch) >= 0x20 && typed.size() <= PASSWORD_MAX_LENGTH) typed += ch;
    }
    // Nothing typed was echoed, so the line end is written here.
    out << "\r\n" << std::flush;
    return true;
}

// The password, typed twice with the terminal in raw mode throughout (so
// nothing typed ahead is lost between the two); "" with the reason in `why`.
std::string new_password(std::ostream& out, std::string& why) {
    // Entered once for both prompts so keys typed ahead of the second prompt are not lost.
    platform::RawMode raw;
    platform::raw_mode_enter(raw, 0, false);
    std::string first, again;
    const bool typed = read_secret(out, "New password (4 to 64 characters): ", first) &&
                       read_secret(out, "The same again: ", again);
    // Left before any check, on every path, so the terminal is restored even when typing was given
    // up.
    platform::raw_mode_leave(raw);
    if (!typed) why = "nothing was changed";
    else if (first != again) why = "the two passwords differ; nothing was changed";
    else if (first.size() < PASSWORD_MIN_LENGTH || first.size() > PASSWORD_MAX_LENGTH)
        why = "a password has 4 to 64 characters; nothing was changed";
    // Relies on `why` being empty on entry: any reason set above turns the result into "".
    return why.empty() ? first : std::string();
}

}  // namespace

int run_passwd(const Installation& inst, const std::string& name, bool clear, std::ostream& out,
               std::ostream& err) {
    platform::LinuxFiles files;
    platform::LinuxClock clock;
    // Every failure writes one line to `err` and gives the exit status 1.
    const auto fail = [&](const std::string& why) {
        err << "velmhost passwd: " << visible(why) << "\n";
        return 1;
    };
    std::optional<std::uint16_t> record;
    std::map<std::uint16_t, Owner> owners;
    std::string stored;                 // the name as the character spells it
    // The lookups run inside file_trouble; a non-empty message from it is reported as the failure.
    if (const std::string trouble = file_trouble([&] {
            record = find_character(files, inst, name);
            // An unknown name skips the owners and the record read; it is reported below.
            if (!record) return;
            owners = read_owners(files, password_path(inst));
            // The stored name is decoded from the character's record, so messages spell it as the
            // character does rather than as typed.
            stored = formats::decode_player(platform::read_record(files, inst.host_dir + formats::PLAYER_FILE,
                                                                  formats::PLAYER_RECORD_SIZE, *record))
                         .name;
        });
        !trouble.empty())
        return fail(trouble);
    if (!record) return fail("no character is called " + name);
    const auto it = owners.find(*record);
    // An entry with a BBS tag is refused for both setting and clearing.
    if (it != owners.end() && !it->second.bbs.empty())
        return fail(stored + " belongs to the callers of BBS " + it->second.bbs +
                    ", who give no password here");
    std::string error;
    if (clear) {
        // Clearing removes the whole entry; remove_owner also succeeds when there was none.
        if (!remove_owner(files, clock, password_path(inst), *record, error)) return fail(error);
        out << visible(stored) << " has no password now: the next caller to give the name chooses one.\n";
        return 0;
    }
    // Checked only after the clear branch, so clearing needs no terminal.
    if (!platform::is_terminal(0)) return fail("the password is asked on a terminal; standard input is none");
    std::string why;
    const std::string password = new_password(out, why);
    if (password.empty()) return fail(why);
    Owner owner = caller_owner(hash_password(password));
    // hash_password returns "" when libsodium fails.
    if (owner.hash.empty()) return fail("the password could not be hashed (out of memory)");
    // Keeps the terminal choice already recorded; without this the new entry would drop it.
    if (it != owners.end()) owner.terminal = it->second.terminal;
    // No `taken` pointer is passed, so any existing entry is overwritten.
    if (!store_owner(files, clock, password_path(inst), *record, owner, error)) return fail(error);
    out << "The password of " << visible(stored) << " is set.\n";
    return 0;
}

}  // namespace host
