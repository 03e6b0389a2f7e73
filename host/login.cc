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

// Whether the line takes this byte: a name stops at its field's length
// (characters as the caller sees them), any line a byte past the longest
// password; the tail bytes of a letter go where its first byte went.
bool takes_more(Login& l, char ch) {
    if (utf8_tail(l, ch)) return !l.letter_refused;
    std::size_t chars = 0;
    for (char c : l.line) chars += utf8_tail(l, c) ? 0 : 1;
    l.letter_refused =
        l.line.size() >= TYPED_LINE_MAX || (l.step == Step::NAME && chars >= NAME_MAX_LENGTH);
    return !l.letter_refused;
}

// A backspace takes the last character the caller sees, all of its bytes.
void erase_last(Login& l) {
    while (l.line.size() > 1 && utf8_tail(l, l.line.back())) l.line.pop_back();
    l.line.pop_back();
}

// A stored name (code page 437) as the caller's terminal shows it.
std::string shown(const Login& l, const std::string& name) {
    return l.charset == Charset::UTF8 ? visible(name) : name;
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
    if (!l.remembered.empty()) {
        // The caller's choice last time comes first.
        l.charset = l.remembered == "cp437" ? Charset::CP437 : Charset::UTF8;
        out += "You get " + charset_text(l.charset) + ", as last time.\r\n";
    } else {
        out += "Your terminal" +
               (l.terminal_type.empty() ? std::string(" did not say its type")
                                        : " is " + l.terminal_type) +
               ": you get " + charset_text(l.charset) + ".\r\n";
    }
    out += "Press Enter to play, or T for " + charset_text(other(l.charset)) + ": ";
    l.step = Step::TERMINAL;
    return out;
}

// The terminal chosen is kept for the character, as work, before the door.
std::string terminal_chosen(Login& l) {
    const std::string word = l.charset == Charset::UTF8 ? "utf8" : "cp437";
    if (!l.known || word == l.remembered) {
        l.step = Step::DONE;
        return "\r\n";
    }
    l.work = {};
    l.work.kind = LoginWork::Kind::TERMINAL;
    l.work.record = l.record;
    l.work.terminal = word;
    return "\r\n";
}

// A character that belongs to nobody yet becomes the caller's with the
// password chosen now.
std::string ask_claim(Login& l) {
    l.step = Step::CHOOSE_PASSWORD;
    return "\r\n" + shown(l, l.name) + " has no password yet.\r\n"
           "Choose one to make the character yours.\r\n"
           "Password (4 to 64 characters): ";
}

// What the caller typed as a name, in code page 437 as PLAYER.DAT keeps
// names, blanks at its ends taken off; why it cannot be one.
std::string name_typed(const Login& l, const std::string& line, std::string& name) {
    Translator letters;
    letters.charset = l.charset;
    name = letters.keys(line) + letters.keys({});
    if (std::count(name.begin(), name.end(), '?') > std::count(line.begin(), line.end(), '?'))
        return "That name has a letter the game cannot show.";
    const std::size_t a = name.find_first_not_of(' ');
    name = a == std::string::npos ? std::string() : name.substr(a, name.find_last_not_of(' ') - a + 1);
    return name.empty() ? std::string() : name_problem(name);
}

// The name is looked up as work; found_name takes the answer.
std::string take_name(Login& l, const std::string& line) {
    std::string typed;
    const std::string why_not = name_typed(l, line, typed);
    if (typed.empty() && why_not.empty()) return ask_name(l);
    if (const std::string& why = why_not; !why.empty()) {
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
        return "\r\nNobody here is called " + shown(l, l.name) + ".  Make a new character? (Y/N) ";
    }
    l.known = true;
    l.record = done.record;
    l.name = done.name;
    if (w.playing_elsewhere && w.playing_elsewhere(l.record))
        return name_refused(l, shown(l, l.name) + " is playing on another node just now.",
                            CallEnd::CHARACTER_BUSY);
    // Made for another BBS's callers: this login never enters it.
    if (!done.owner.bbs.empty()) return name_refused(l, "That name is taken; choose another.");
    if (done.owner.hash.empty()) return ask_claim(l);
    l.hash = done.owner.hash;
    l.remembered = done.owner.terminal;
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

std::string checked_password(Login& l, LoginWorld& w, bool matches) {
    // The character may have gone into play elsewhere while its password
    // was asked for: told now, not after the terminal's question.
    if (matches && w.playing_elsewhere && w.playing_elsewhere(l.record))
        return login_character_busy(l);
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
                              ? "Someone else claimed " + shown(l, l.name) + " just now."
                              : std::string("Someone else took that name just now."));
    if (!done.ok)
        return files_failed(l, done.trouble, kind == LoginWork::Kind::CLAIM
                                                 ? "The password could not be kept; the sysop has been told."
                                                 : "The character could not be made; the sysop has been told.");
    if (kind == LoginWork::Kind::CREATE) {
        l.record = done.record;
        l.known = true;
    }
    return "\r\nWelcome, " + shown(l, l.name) + "!\r\n" + ask_terminal(l);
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
        return terminal_chosen(l);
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

// The new password's hash, kept with the character claimed or made; or
// the terminal chosen, kept beside it.
void keep_work(const LoginWork& work, platform::Files& files, platform::Clock& clock,
               const Installation& inst, LoginWorkDone& done) {
    if (work.kind == LoginWork::Kind::TERMINAL) {
        done.ok = store_terminal(files, clock, password_path(inst), work.record, work.terminal,
                                 done.trouble);
        return;
    }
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
    case LoginWork::Kind::CHECK: out = checked_password(l, w, done.ok); break;
    case LoginWork::Kind::CLAIM:
    case LoginWork::Kind::CREATE: out = kept_character(l, kind, done); break;
    case LoginWork::Kind::TERMINAL:
        // Not kept is no reason to refuse the game: the sysop is told.
        l.trouble = done.trouble;
        l.step = Step::DONE;
        break;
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
           (w.online.empty() ? std::string() : "On now: " + w.online + ".\r\n") +
           "Give the name of your character, or a new name to make one.\r\n" + ask_name(l);
}

bool login_holds(const Login& l, std::uint16_t record) {
    return l.known && l.record == record &&
           (l.step == Step::TERMINAL || l.step == Step::DONE || l.work.kind == LoginWork::Kind::CLAIM);
}

std::string login_character_busy(Login& l) {
    const std::string why = shown(l, l.name) + " is playing on another node just now.";
    if (l.named) return give_up(l, why, CallEnd::CHARACTER_BUSY);
    return name_refused(l, why, CallEnd::CHARACTER_BUSY);
}

std::string login_start_as(Login& l, LoginWorld& w, const LoginAs& as) {
    l.named = true;
    l.known = true;
    l.record = as.record;
    l.name = as.name;
    const std::string hello = "\r\n" + w.bbs_name + ", node " + std::to_string(w.node) + ".\r\n";
    if (w.playing_elsewhere && w.playing_elsewhere(l.record))
        return hello + give_up(l, shown(l, l.name) + " is playing on another node just now.",
                               CallEnd::CHARACTER_BUSY);
    if (as.claim) return hello + ask_claim(l);
    return hello + "Welcome, " + shown(l, l.name) + "!\r\n" + ask_terminal(l);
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
        } else if (static_cast<unsigned char>(ch) >= 0x20 && takes_more(l, ch)) {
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
