// The short login before the door on velmhost serve, as a state machine
// that never waits: the relay hands it the caller's bytes (telnet already
// taken out) and sends what it answers. The host echoes what is typed (it
// told the client WILL ECHO), a password as stars.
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

#include "host/demo.h"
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
    // The login's slow work (login_work_result) is left to the owner, who
    // runs it away from the relay and hands the result to login_resume;
    // otherwise it is done at once.
    bool defer_work = false;
};

// A password hash, tens of milliseconds of the processor: checking one, or
// making one for a new password. Plain data, so another thread can do it.
struct LoginWork {
    enum class Kind { NONE, CHECK, HASH };
    Kind kind = Kind::NONE;
    std::string hash;                   // CHECK: the stored hash
    std::string password;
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
    std::string name;
    bool known = false;                 // name is an existing character
    std::uint16_t record = 0;
    std::string chosen;                 // the first of the two new passwords
    std::uint8_t sex = 0;
    int name_tries = 0;
    int password_tries = 0;
    std::string leftover;               // bytes typed past the end of the login
    LoginWork work;                     // slow work the login waits for
    std::string held;                   // keys typed meanwhile

    // From the telnet negotiation, as far as it has come.
    std::string terminal_type;
    int cols = 0, rows = 0;             // 0: not told
    Charset charset = Charset::UTF8;
};

// The greeting and the first prompt.
std::string login_start(Login& l, LoginWorld& w);
// Takes the caller's bytes; what to send back. step becomes DONE (play
// record with charset) or HANG_UP (send the answer, then end the call).
std::string login_input(Login& l, LoginWorld& w, std::string_view bytes);
// The slow work's result: "1" or "" for CHECK, the hash ("" on failure)
// for HASH. Touches no state: safe on another thread.
std::string login_work_result(const LoginWork& work);
// Takes the result of l.work and goes on (with any keys held meanwhile).
std::string login_resume(Login& l, LoginWorld& w, const std::string& result);

}  // namespace host
