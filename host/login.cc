// The login machine of velmhost serve.
#include "host/login.h"

#include <cctype>

#include "host/characters.h"
#include "host/passwords.h"
#include "formats/file_names.h"
#include "formats/player_record.h"
#include "platform/dos_file.h"
#include "platform/runtime.h"
#include "platform/text.h"

namespace host {
namespace {

using Step = Login::Step;

using platform::BS;
using platform::CR;
using platform::DEL;
using platform::ESC;
using platform::LF;
// A line holds one byte past the longest password, so that a longer one
// is seen to be too long rather than cut to a password it is not.
constexpr std::size_t TYPED_LINE_MAX = PASSWORD_MAX_LENGTH + 1;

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

std::string give_up(Login& l, const std::string& why, CallEnd end = CallEnd::LOGIN) {
    l.step = Step::HANG_UP;
    l.end = end;
    l.chosen.clear();
    return "\r\n" + why + "  Goodbye.\r\n";
}

std::string ask_terminal(Login& l) {
    std::string out = "\r\n";
    if (l.cols > 0 && l.rows > 0 && (l.cols < 80 || l.rows < 25))
        out += "Your window is " + std::to_string(l.cols) + "x" + std::to_string(l.rows) +
               "; the game draws 80x25.\r\nMake it larger for the whole picture.\r\n";
    if (l.one_charset) {
        l.step = Step::DONE;
        return out;
    }
    out += "Your terminal" +
           (l.terminal_type.empty() ? std::string(" did not say its type")
                                    : " is " + l.terminal_type) +
           ": you get " + charset_text(l.charset) + ".\r\n" +
           "Press Enter to play, or T for " + charset_text(other(l.charset)) + ": ";
    l.step = Step::TERMINAL;
    return out;
}

// A character that belongs to nobody yet becomes the caller's with the
// password chosen now.
std::string ask_claim(Login& l) {
    l.step = Step::CHOOSE_PASSWORD;
    return "\r\n" + l.name + " has no password yet.\r\n"
           "Choose one to make the character yours.\r\n"
           "Password (4 to 64 characters): ";
}

// The name is looked up as work; found_name takes the answer.
std::string take_name(Login& l, const std::string& typed) {
    if (typed.empty()) return ask_name(l);
    if (std::string why = name_problem(typed); !why.empty()) {
        if (++l.name_tries >= LOGIN_TRIES) return give_up(l, why);
        return "\r\n" + why + ask_name(l);
    }
    l.name = typed;
    l.work = {};
    l.work.kind = LoginWork::Kind::FIND;
    l.work.name = typed;
    return {};
}

// A file failed: the caller is told, the sysop's log gets the reason.
std::string files_failed(Login& l, const std::string& trouble, const std::string& why) {
    l.trouble = trouble;
    return give_up(l, why);
}

// A name the caller may not have: on another node, or a BBS's character.
std::string name_refused(Login& l, const std::string& why, CallEnd end = CallEnd::LOGIN) {
    // Not this caller's character: the sysop's log does not name it.
    l.name.clear();
    l.known = false;
    if (++l.name_tries >= LOGIN_TRIES) return give_up(l, why, end);
    return "\r\n" + why + ask_name(l);
}

std::string found_name(Login& l, LoginWorld& w, const LoginWorkDone& done) {
    if (!done.trouble.empty())
        return files_failed(l, done.trouble, "The BBS has trouble with its files; please call again later.");
    if (!done.found) {
        l.known = false;
        l.step = Step::CONFIRM_NEW;
        return "\r\nNobody here is called " + l.name + ".  Make a new character? (Y/N) ";
    }
    l.known = true;
    l.record = done.record;
    l.name = done.name;
    if (w.playing_elsewhere && w.playing_elsewhere(l.record))
        return name_refused(l, l.name + " is playing on another node just now.",
                            CallEnd::CHARACTER_BUSY);
    // Made for another BBS's callers: this login never enters it.
    if (!done.owner.bbs.empty()) return name_refused(l, "That name is taken; choose another.");
    if (done.owner.hash.empty()) return ask_claim(l);
    l.hash = done.owner.hash;
    l.step = Step::PASSWORD;
    return "\r\nPassword: ";
}

// The hash is checked as work; checked_password takes the answer.
std::string check_password(Login& l, const std::string& typed) {
    l.work = {};
    l.work.kind = LoginWork::Kind::CHECK;
    l.work.password = typed;
    l.work.hash = l.hash;
    return {};
}

std::string checked_password(Login& l, bool matches) {
    if (matches) return ask_terminal(l);
    l.wrong_password = l.name;
    if (++l.password_tries >= LOGIN_TRIES)
        return give_up(l, "Wrong password.", CallEnd::WRONG_PASSWORD);
    return "\r\nWrong password.\r\nPassword: ";
}

std::string choose_password(Login& l, const std::string& typed) {
    if (typed.size() < PASSWORD_MIN_LENGTH)
        return "\r\nA password has at least 4 characters.\r\nPassword: ";
    l.chosen = typed;
    l.step = Step::PASSWORD_AGAIN;
    return "\r\nThe same again: ";
}

// The character is claimed (known) or made now, with its password, as work;
// kept_character takes the answer.
std::string settle_character(Login& l) {
    l.work = {};
    l.work.kind = l.known ? LoginWork::Kind::CLAIM : LoginWork::Kind::CREATE;
    l.work.record = l.record;
    l.work.name = l.name;
    l.work.password = l.chosen;
    l.work.sex = l.sex;
    l.chosen.clear();
    return {};
}

// A character is claimed once: two callers who both found it without a
// password and chose one at the same time do not both get it, the later
// one's password replacing the first's.
std::string kept_character(Login& l, LoginWork::Kind kind, const LoginWorkDone& done) {
    if (done.taken)
        return give_up(l, kind == LoginWork::Kind::CLAIM
                              ? "Someone else claimed " + l.name + " just now."
                              : std::string("Someone else took that name just now."));
    if (!done.ok)
        return files_failed(l, done.trouble, kind == LoginWork::Kind::CLAIM
                                                 ? "The password could not be kept; the sysop has been told."
                                                 : "The character could not be made; the sysop has been told.");
    if (kind == LoginWork::Kind::CREATE) {
        l.record = done.record;
        l.known = true;
    }
    return "\r\nWelcome, " + l.name + "!\r\n" + ask_terminal(l);
}

std::string password_again(Login& l, const std::string& typed) {
    if (typed != l.chosen) {
        l.chosen.clear();
        if (++l.password_tries >= LOGIN_TRIES) return give_up(l, "The two passwords differ.");
        l.step = Step::CHOOSE_PASSWORD;
        return "\r\nThe two passwords differ.\r\nPassword (4 to 64 characters): ";
    }
    if (l.known) return settle_character(l);
    l.step = Step::SEX;
    return "\r\n(M)ale or (F)emale? ";
}

// The prompt a password step asks with, again after a refusal.
std::string password_prompt(Step s) {
    return s == Step::PASSWORD          ? "Password: "
           : s == Step::PASSWORD_AGAIN ? "The same again: "
                                        : "Password (4 to 64 characters): ";
}

std::string take_line(Login& l) {
    const std::string typed = l.line;
    l.line.clear();
    if (secret(l.step) && typed.size() > PASSWORD_MAX_LENGTH)
        return "\r\nA password has at most " + std::to_string(PASSWORD_MAX_LENGTH) +
               " characters.\r\n" + password_prompt(l.step);
    switch (l.step) {
    case Step::NAME: return take_name(l, typed);
    case Step::PASSWORD: return check_password(l, typed);
    case Step::CHOOSE_PASSWORD: return choose_password(l, typed);
    case Step::PASSWORD_AGAIN: return password_again(l, typed);
    default: return {};
    }
}

std::string take_key(Login& l, char key) {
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
        return std::string(1, k) + settle_character(l);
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

namespace {

void find_work(const LoginWork& work, platform::Files& files, const Installation& inst,
               LoginWorkDone& done) {
    const std::optional<std::uint16_t> found = find_character(files, inst, work.name);
    if (!found) return;
    done.found = true;
    done.record = *found;
    done.name = formats::decode_player(platform::read_record(files, inst.host_dir + formats::PLAYER_FILE,
                                                             formats::PLAYER_RECORD_SIZE, *found))
                    .name;
    const auto owners = read_owners(files, password_path(inst));
    if (const auto it = owners.find(*found); it != owners.end()) done.owner = it->second;
}

// The new password's hash, kept with the character claimed or made.
void keep_work(const LoginWork& work, platform::Files& files, platform::Clock& clock,
               const Installation& inst, LoginWorkDone& done) {
    const Owner owner = caller_owner(hash_password(work.password));
    if (owner.hash.empty()) {
        done.trouble = "the password could not be hashed (out of memory)";
        return;
    }
    if (work.kind == LoginWork::Kind::CLAIM) {
        done.ok = store_owner(files, clock, password_path(inst), work.record, owner, done.trouble,
                              &done.taken);
        return;
    }
    const MadeCharacter made = add_character(files, clock, inst, new_character(work.name, work.sex), owner);
    done.ok = made.record.has_value();
    done.taken = made.taken;
    done.record = made.record.value_or(0);
    done.trouble = made.trouble;
}

}  // namespace

LoginWorkDone login_work_result(const LoginWork& work, platform::Files& files,
                                platform::Clock& clock, const Installation& inst) {
    LoginWorkDone done;
    if (work.kind == LoginWork::Kind::CHECK) {
        done.ok = !work.hash.empty() && password_matches(work.hash, work.password);
        return done;
    }
    const std::optional<platform::ProgramEnd> failed = platform::run_guarded([&] {
        if (work.kind == LoginWork::Kind::FIND) find_work(work, files, inst, done);
        else if (work.kind != LoginWork::Kind::NONE) keep_work(work, files, clock, inst, done);
    });
    if (failed) {
        done.ok = false;
        done.trouble = failed->detail.empty() ? "file error " + std::to_string(failed->code)
                                              : failed->detail;
    }
    return done;
}

std::string login_resume(Login& l, LoginWorld& w, const LoginWorkDone& done) {
    const LoginWork::Kind kind = l.work.kind;
    l.work = {};
    std::string out;
    switch (kind) {
    case LoginWork::Kind::FIND: out = found_name(l, w, done); break;
    case LoginWork::Kind::CHECK: out = checked_password(l, done.ok); break;
    case LoginWork::Kind::CLAIM:
    case LoginWork::Kind::CREATE: out = kept_character(l, kind, done); break;
    case LoginWork::Kind::NONE: break;
    }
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

std::string login_start_as(Login& l, LoginWorld& w, const LoginAs& as) {
    l.known = true;
    l.record = as.record;
    l.name = as.name;
    const std::string hello = "\r\n" + w.bbs_name + ", node " + std::to_string(w.node) + ".\r\n";
    if (w.playing_elsewhere && w.playing_elsewhere(l.record))
        return hello + give_up(l, l.name + " is playing on another node just now.");
    if (as.claim) return hello + ask_claim(l);
    return hello + "Welcome, " + l.name + "!\r\n" + ask_terminal(l);
}

std::string login_input(Login& l, LoginWorld& w, std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (l.work.kind != LoginWork::Kind::NONE) {
            if (w.defer_work) {                     // the owner does it, then resumes
                l.held.append(bytes.substr(i));
                break;
            }
            out += login_resume(l, w, login_work_result(l.work, w.files, w.clock, w.inst));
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
            out += take_key(l, ch == LF ? CR : ch);
        } else if (ch == CR || ch == LF) {
            out += take_line(l);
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
        out += login_resume(l, w, login_work_result(l.work, w.files, w.clock, w.inst));
    return out;
}

}  // namespace host
