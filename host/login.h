// The short login before the door on velmhost serve, as a state machine
// that never waits: the relay hands it the caller's plain keys (whatever
// protocol carried them already taken out) and sends what it answers. The
// host echoes what is typed (the caller's terminal does not), a password
// as stars.
//
// A known name asks for the character's password (three wrong ones end the
// call); a character without one yet (the demo's, or one made for a BBS
// user by velmhost door) is claimed by choosing one; a new name becomes a
// new character once a password has been chosen twice. Then a caller whose
// window is smaller than 80x25 is told so, and the terminal choice (code
// page 437 as it is, or UTF-8) is shown and may be switched.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "host/call_end.h"
#include "host/demo.h"
#include "host/passwords.h"
#include "host/translate.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace host {

// What the login needs from the server around it.
struct LoginWorld {
    platform::Files& files;
    platform::Clock& clock;
    const Installation& inst;
    std::string bbs_name;
    int node = 0;
    // True when the character at this record is on another node just now.
    std::function<bool(std::uint16_t)> playing_elsewhere;
    // The login's work (login_work_result) is left to the owner, who runs
    // it away from the relay and hands the result to login_resume;
    // otherwise it is done at once, with files and clock above.
    bool defer_work = false;
    // Who else is on, for the greeting ("node 1 Bram, node 3 Zoë"); "" nobody.
    std::string online{};
};

// The login's work that may wait: a password hash (tens of milliseconds
// of the processor) and the files, which may wait on a lock or a slow
// disk: finding a name, claiming a character, making one. Plain data, so
// another thread can do it.
struct LoginWork {
    enum class Kind { NONE, FIND, CHECK, CLAIM, CREATE, TERMINAL };
    Kind kind = Kind::NONE;
    std::string name;                   // FIND, CREATE
    std::uint16_t record = 0;           // CLAIM
    std::string password;               // CHECK, CLAIM, CREATE
    std::string hash;                   // CHECK: the stored hash
    std::uint8_t sex = 0;               // CREATE
    std::string terminal;               // TERMINAL: "utf8" or "cp437", kept for `record`
};

// What the work came to.
struct LoginWorkDone {
    bool ok = false;                    // CHECK: it matches; CLAIM, CREATE: kept
    bool taken = false;                 // CLAIM, CREATE: someone else was first
    bool found = false;                 // FIND: the name is a character's
    std::uint16_t record = 0;           // FIND, CREATE
    std::string name;                   // FIND: as the character spells it
    Owner owner;                        // FIND: who it belongs to (none: empty)
    std::string trouble;                // a file failed: the file and why
};

constexpr int LOGIN_TRIES = 3;
constexpr std::size_t PASSWORD_MIN_LENGTH = 4;
constexpr std::size_t PASSWORD_MAX_LENGTH = 64;

struct Login {
    enum class Step {
        NAME, PASSWORD, CONFIRM_NEW, CHOOSE_PASSWORD, PASSWORD_AGAIN, SEX, TERMINAL, DONE, HANG_UP
    };
    Step step = Step::NAME;
    std::string line;                   // what is being typed
    bool in_escape = false;             // skipping a key's escape sequence
    bool after_cr = false;              // an LF right after CR is the same Enter
    bool letter_refused = false;        // the line was full: its tail bytes go too
    bool named = false;                 // the character was named before the login (login_start_as)
    std::string remembered;             // the terminal its caller chose last ("utf8", "cp437", "")
    std::string name;
    bool known = false;                 // name is an existing character
    std::uint16_t record = 0;
    std::string hash;                   // its password's, when it has one
    std::string chosen;                 // the first of the two new passwords
    std::uint8_t sex = 0;
    int name_tries = 0;
    int password_tries = 0;
    std::string leftover;               // bytes typed past the end of the login
    LoginWork work;                     // work the login waits for
    std::string held;                   // keys typed meanwhile
    std::string trouble;                // for the sysop's log: a file that failed, and why
    std::string wrong_password;         // for the sysop's log: a wrong one was given for this name
    CallEnd end = CallEnd::LOGIN;       // how a HANG_UP ends the call, for the log

    // What the caller's client has told of its terminal, as far as it has come.
    std::string terminal_type;
    int cols = 0, rows = 0;             // 0: not told
    bool one_charset = false;           // the terminal takes UTF-8 only: not asked
    Charset charset = Charset::UTF8;
};

// The greeting and the first prompt.
std::string login_start(Login& l, LoginWorld& w);

// A caller whose character is known before the login: a BBS that hands
// its callers over named it, or the caller's client gave its name and
// password before the call began.
struct LoginAs {
    std::uint16_t record = 0;
    std::string name;
    bool claim = false;                 // nobody owns it yet: the caller chooses a password
};
// The greeting, then the login past the name: the password to claim the
// character with, or the terminal question. A character on another node
// just now ends the call (HANG_UP).
std::string login_start_as(Login& l, LoginWorld& w, const LoginAs& as);
// The login holds the character at `record` against other callers: its
// caller has given the password (or is claiming it) on the way to the door.
bool login_holds(const Login& l, std::uint16_t record);
// The character turned out to be in play on another node just before its
// door: the caller is told so at once and asked for a name again (one a
// BBS named is said goodbye to).
std::string login_character_busy(Login& l);
// Takes the caller's bytes; what to send back. step becomes DONE (play
// record with charset) or HANG_UP (send the answer, then end the call).
std::string login_input(Login& l, LoginWorld& w, std::string_view bytes);
// Does the work with these files and this clock; safe on another thread
// when they are its own. A file that fails is told in `trouble`, never
// raised.
LoginWorkDone login_work_result(const LoginWork& work, platform::Files& files,
                                platform::Clock& clock, const Installation& inst);
// Takes the result of l.work and goes on (with any keys held meanwhile).
std::string login_resume(Login& l, LoginWorld& w, const LoginWorkDone& done);

}  // namespace host
