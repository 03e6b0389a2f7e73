// The login machine of velmhost serve.
#include "host/login.h"

#include <cctype>

#include "host/characters.h"
#include "host/passwords.h"
#include "formats/file_names.h"
#include "formats/player_record.h"
#include "platform/dos_file.h"
#include "platform/text.h"

namespace host {
namespace {

using Step = Login::Step;

using platform::BS;
using platform::CR;
using platform::DEL;
using platform::ESC;
using platform::LF;
constexpr std::size_t TYPED_LINE_MAX = 64;

bool secret(Step s) {
    return s == Step::PASSWORD || s == Step::CHOOSE_PASSWORD || s == Step::PASSWORD_AGAIN;
}
bool one_key(Step s) { return s == Step::CONFIRM_NEW || s == Step::SEX || s == Step::TERMINAL; }

Charset other(Charset c) { return c == Charset::UTF8 ? Charset::CP437 : Charset::UTF8; }

// The tail bytes of a UTF-8 letter: on a UTF-8 terminal they belong to the
// letter before them, which the caller sees as one character.
bool utf8_tail(const Login& l, char ch) {
    return l.charset == Charset::UTF8 && (static_cast<unsigned char>(ch) & 0xC0) == 0x80;
}

// A backspace takes the last character the caller sees, all of its bytes.
void erase_last(Login& l) {
    while (l.line.size() > 1 && utf8_tail(l, l.line.back())) l.line.pop_back();
    l.line.pop_back();
}

std::string charset_text(Charset c) {
    return c == Charset::UTF8 ? "UTF-8" : "code page 437 (an ANSI-BBS terminal)";
}

std::string ask_name(Login& l) {
    l.step = Step::NAME;
    return "\r\nWhat is your name? ";
}

std::string give_up(Login& l, const std::string& why) {
    l.step = Step::HANG_UP;
    l.chosen.clear();
    return "\r\n" + why + "  Goodbye.\r\n";
}

std::string ask_terminal(Login& l) {
    std::string out = "\r\n";
    if (l.cols > 0 && l.rows > 0 && (l.cols < 80 || l.rows < 25))
        out += "Your window is " + std::to_string(l.cols) + "x" + std::to_string(l.rows) +
               "; the game draws 80x25.\r\nMake it larger for the whole picture.\r\n";
    out += "Your terminal" +
           (l.terminal_type.empty() ? std::string(" did not say its type")
                                    : " is " + l.terminal_type) +
           ": you get " + charset_text(l.charset) + ".\r\n" +
           "Press Enter to play, or T for " + charset_text(other(l.charset)) + ": ";
    l.step = Step::TERMINAL;
    return out;
}

std::string player_name(LoginWorld& w, std::uint16_t record) {
    return formats::decode_player(platform::read_record(w.files, w.inst.host_dir + formats::PLAYER_FILE,
                                                       formats::PLAYER_RECORD_SIZE, record))
        .name;
}

std::string take_name(Login& l, LoginWorld& w, const std::string& typed) {
    if (typed.empty()) return ask_name(l);
    if (std::string why = name_problem(typed); !why.empty()) {
        if (++l.name_tries >= LOGIN_TRIES) return give_up(l, why);
        return "\r\n" + why + ask_name(l);
    }
    l.name = typed;
    if (std::optional<std::uint16_t> found = find_character(w.files, w.inst, typed)) {
        l.known = true;
        l.record = *found;
        l.name = player_name(w, *found);
        if (w.playing_elsewhere && w.playing_elsewhere(l.record)) {
            // Not this caller's character: the sysop's log does not name it.
            const std::string busy = l.name + " is playing on another node just now.";
            l.name.clear();
            l.known = false;
            if (++l.name_tries >= LOGIN_TRIES) return give_up(l, busy);
            return "\r\n" + busy + ask_name(l);
        }
        if (read_passwords(w.files, password_path(w.inst)).count(l.record) == 0) {
            l.step = Step::CHOOSE_PASSWORD;
            return "\r\n" + l.name + " has no password yet.\r\n"
                   "Choose one to make the character yours.\r\n"
                   "Password (4 to 64 characters): ";
        }
        l.step = Step::PASSWORD;
        return "\r\nPassword: ";
    }
    l.known = false;
    l.step = Step::CONFIRM_NEW;
    return "\r\nNobody here is called " + typed + ".  Make a new character? (Y/N) ";
}

// The hash is checked as slow work; checked_password takes the answer.
std::string check_password(Login& l, LoginWorld& w, const std::string& typed) {
    const auto all = read_passwords(w.files, password_path(w.inst));
    const auto it = all.find(l.record);
    l.work = {LoginWork::Kind::CHECK, it == all.end() ? std::string() : it->second, typed};
    return {};
}

std::string checked_password(Login& l, bool matches) {
    if (matches) return ask_terminal(l);
    if (++l.password_tries >= LOGIN_TRIES) return give_up(l, "Wrong password.");
    return "\r\nWrong password.\r\nPassword: ";
}

std::string choose_password(Login& l, const std::string& typed) {
    if (typed.size() < PASSWORD_MIN_LENGTH)
        return "\r\nA password has at least 4 characters.\r\nPassword: ";
    l.chosen = typed;
    l.step = Step::PASSWORD_AGAIN;
    return "\r\nThe same again: ";
}

// The character exists (claimed) or is made now; its password is hashed as
// slow work, then stored by keep_password.
std::string settle_character(Login& l, LoginWorld& w) {
    if (!l.known) {
        std::optional<std::uint16_t> added =
            add_character(w.files, w.clock, w.inst, new_character(l.name, l.sex));
        if (!added) return give_up(l, "Someone else took that name just now.");
        l.record = *added;
        l.known = true;
    }
    l.work = {LoginWork::Kind::HASH, {}, l.chosen};
    l.chosen.clear();
    return {};
}

// A character is claimed once: two callers who both found it without a
// password and chose one at the same time do not both get it, the later
// one's password replacing the first's.
std::string keep_password(Login& l, LoginWorld& w, const std::string& hash) {
    std::string error;
    bool taken = false;
    if (!hash.empty() &&
        !store_password(w.files, w.clock, password_path(w.inst), l.record, hash, error, &taken) &&
        taken)
        return give_up(l, "Someone else claimed " + l.name + " just now.");
    if (hash.empty() || !error.empty())
        return give_up(l, "The password could not be kept; please tell the sysop.");
    return "\r\nWelcome, " + l.name + "!\r\n" + ask_terminal(l);
}

std::string password_again(Login& l, LoginWorld& w, const std::string& typed) {
    if (typed != l.chosen) {
        l.chosen.clear();
        if (++l.password_tries >= LOGIN_TRIES) return give_up(l, "The two passwords differ.");
        l.step = Step::CHOOSE_PASSWORD;
        return "\r\nThe two passwords differ.\r\nPassword (4 to 64 characters): ";
    }
    if (l.known) return settle_character(l, w);
    l.step = Step::SEX;
    return "\r\n(M)ale or (F)emale? ";
}

std::string take_line(Login& l, LoginWorld& w) {
    const std::string typed = l.line;
    l.line.clear();
    switch (l.step) {
    case Step::NAME: return take_name(l, w, typed);
    case Step::PASSWORD: return check_password(l, w, typed);
    case Step::CHOOSE_PASSWORD: return choose_password(l, typed);
    case Step::PASSWORD_AGAIN: return password_again(l, w, typed);
    default: return {};
    }
}

std::string take_key(Login& l, LoginWorld& w, char key) {
    const char k = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
    switch (l.step) {
    case Step::CONFIRM_NEW:
        if (k == 'Y') {
            l.step = Step::CHOOSE_PASSWORD;
            return "Y\r\nPassword (4 to 64 characters): ";
        }
        if (k == 'N' || k == CR) {
            l.name.clear();
            return "N" + ask_name(l);
        }
        return {};
    case Step::SEX:
        if (k != 'M' && k != 'F') return {};
        l.sex = k == 'M' ? 0 : 5;
        return std::string(1, k) + settle_character(l, w);
    case Step::TERMINAL:
        if (k == 'T') l.charset = other(l.charset);
        if (k != 'T' && k != CR) return {};
        l.step = Step::DONE;
        return "\r\n";
    default:
        return {};
    }
}

}  // namespace

std::string login_work_result(const LoginWork& work) {
    switch (work.kind) {
    case LoginWork::Kind::CHECK:
        return !work.hash.empty() && password_matches(work.hash, work.password) ? "1" : "";
    case LoginWork::Kind::HASH: return hash_password(work.password);
    case LoginWork::Kind::NONE: break;
    }
    return {};
}

std::string login_resume(Login& l, LoginWorld& w, const std::string& result) {
    const LoginWork::Kind kind = l.work.kind;
    l.work = {};
    std::string out = kind == LoginWork::Kind::CHECK ? checked_password(l, !result.empty())
                    : kind == LoginWork::Kind::HASH  ? keep_password(l, w, result)
                                                     : std::string();
    if (!l.held.empty() && l.step != Step::HANG_UP) {
        const std::string typed = std::move(l.held);
        l.held.clear();
        out += login_input(l, w, typed);
    }
    return out;
}

std::string login_start(Login& l, LoginWorld& w) {
    return "\r\n" + w.bbs_name + ", node " + std::to_string(w.node) + ".\r\n" +
           "Give the name of your character, or a new name to make one.\r\n" + ask_name(l);
}

std::string login_input(Login& l, LoginWorld& w, std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (l.work.kind != LoginWork::Kind::NONE) {
            if (w.defer_work) {                     // the owner does it, then resumes
                l.held.append(bytes.substr(i));
                break;
            }
            out += login_resume(l, w, login_work_result(l.work));
        }
        if (l.step == Step::DONE || l.step == Step::HANG_UP) {
            if (l.step == Step::DONE) l.leftover.append(bytes.substr(i));
            break;
        }
        const char ch = bytes[i];
        const bool lf_of_enter = l.after_cr && ch == LF;
        l.after_cr = ch == CR;
        if (lf_of_enter) continue;
        if (l.in_escape) {                          // a key's sequence: ESC [ ... final
            if (ch != '[' && ch != 'O' && (ch < '0' || ch > '?')) l.in_escape = false;
            continue;
        }
        if (ch == ESC) {
            l.in_escape = true;
            continue;
        }
        if (one_key(l.step)) {
            out += take_key(l, w, ch == LF ? CR : ch);
        } else if (ch == CR || ch == LF) {
            out += take_line(l, w);
        } else if (ch == BS || ch == DEL) {
            if (!l.line.empty()) {
                erase_last(l);
                out += "\b \b";
            }
        } else if (static_cast<unsigned char>(ch) >= 0x20 && l.line.size() < TYPED_LINE_MAX) {
            l.line += ch;
            if (!secret(l.step)) out += ch;
            else if (!utf8_tail(l, ch)) out += '*';
        }
    }
    if (l.work.kind != LoginWork::Kind::NONE && !w.defer_work)
        out += login_resume(l, w, login_work_result(l.work));
    return out;
}

}  // namespace host
