// The RLogin handshake and window-size messages.
#include "host/rlogin.h"

#include "host/characters.h"
#include "host/passwords.h"

namespace host {
namespace {

constexpr std::string_view WINDOW_MARK = "\xff\xff" "ss";
constexpr std::size_t WINDOW_MESSAGE = 12;       // the mark and four 16-bit numbers
constexpr std::int32_t MAX_SPEED = 1000000000;

// Reads two bytes as one 16-bit number, high byte first: the bytes 0x00 0x19 give 25, and 0x00
// 0x84 give 132.
int u16_at(std::string_view s, std::size_t at) {
    return (static_cast<unsigned char>(s[at]) << 8) | static_cast<unsigned char>(s[at + 1]);
}

// The speed after the terminal's '/': digits only, else none.
std::int32_t speed_of(std::string_view digits) {
    // Nine digits at most keeps speed * 10 within int32 (999,999,999 is the largest), so the loop
    // cannot overflow. Empty digits, as in "ansi/", give 0.
    if (digits.empty() || digits.size() > 9) return 0;
    std::int32_t speed = 0;
    for (char ch : digits) {
        // One stray character ("fast", "38k") makes the whole speed 0 rather than a partial
        // number.
        if (ch < '0' || ch > '9') return 0;
        speed = speed * 10 + (ch - '0');
    }
    return speed <= MAX_SPEED ? speed : 0;
}

// True only for bytes 0x21 to 0x7e, so space, control bytes and bytes above 0x7e all fail. An
// empty string passes, which yields terminal_type "".
bool printable(std::string_view s) {
    for (char ch : s)
        if (static_cast<unsigned char>(ch) < 0x21 || static_cast<unsigned char>(ch) > 0x7e) return false;
    return true;
}

}  // namespace

RloginHandshake::State RloginHandshake::fail(std::string why) {
    problem = std::move(why);
    // The partial field is dropped, so a failed handshake holds no more than the finished fields.
    current_.clear();
    state = State::BAD;
    return state;
}

RloginHandshake::State RloginHandshake::input(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Checked before each byte, so bytes after the third field's NUL in the same read go to
        // `rest` too.
        if (state == State::DONE) {
            rest.append(bytes.substr(i));
            break;
        }
        if (state == State::BAD) break;
        const char ch = bytes[i];
        if (field_ < 0) {
            if (ch != '\0') return fail("the handshake does not begin with a NUL");
            field_ = 0;
            continue;
        }
        if (ch != '\0') {
            // Checked before appending, so a field keeps at most RLOGIN_MAX_FIELD bytes and the
            // next non-NUL byte fails.
            if (current_.size() >= RLOGIN_MAX_FIELD)
                return fail("a handshake field is longer than " + std::to_string(RLOGIN_MAX_FIELD) +
                            " bytes");
            current_ += ch;
            continue;
        }
        // Fields 0, 1 and 2 after the empty opening field go to client_user, server_user and
        // terminal, in that order.
        std::string& field = field_ == 0 ? client_user : field_ == 1 ? server_user : terminal;
        field = std::move(current_);
        current_.clear();
        if (++field_ == 3) state = State::DONE;
    }
    return state;
}

std::string rlogin_caller(const RloginHandshake& h, RloginCaller& out) {
    std::string_view who = h.server_user;
    out.tag = RLOGIN_BBS;
    if (!who.empty() && who.front() == '[') {
        const std::size_t close = who.find(']');
        if (close == std::string_view::npos) return "the tag's ']' is missing";
        // For "[nbbs]Bram", close is 5 and the tag is "nbbs". For "[]Bram" the tag is empty and
        // goes to valid_bbs_tag.
        out.tag = std::string(who.substr(1, close - 1));
        if (!valid_bbs_tag(out.tag))
            return "the tag is not 1 to 20 letters, digits, '-' or '_'";
        who.remove_prefix(close + 1);
    }
    out.alias = std::string(who);
    if (std::string bad = name_problem(out.alias); !bad.empty()) return "the name: " + bad;
    std::string_view term = h.terminal;
    const std::size_t slash = term.find('/');
    // No slash gives speed 0. For "ansi/38400" the slash is at 4 and "38400" is parsed.
    out.speed = slash == std::string_view::npos ? 0 : speed_of(term.substr(slash + 1));
    // With no slash, substr(0, npos) keeps the whole field as the type.
    term = term.substr(0, slash);
    // A terminal type is a word; anything else is not taken as one.
    out.terminal_type = printable(term) ? std::string(term) : std::string();
    return {};
}

std::string RloginKeys::input(std::string_view wire) {
    // Bytes held from the last read go first, so a message cut across reads is seen whole here.
    std::string bytes = std::move(held_);
    held_.clear();
    bytes.append(wire);
    std::string keys;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t mark = bytes.find('\xff', i);
        if (mark == std::string::npos) {
            keys.append(bytes, i);
            break;
        }
        keys.append(bytes, i, mark - i);
        const std::string_view from = std::string_view(bytes).substr(mark);
        const std::size_t seen = std::min(from.size(), WINDOW_MARK.size());
        // Only the bytes present are compared. A lone FF at the end matches and is held, while
        // "\xff\xffx" mismatches and its first FF becomes a key.
        if (from.substr(0, seen) != WINDOW_MARK.substr(0, seen)) {
            keys += '\xff';                 // a key of its own
            // Only one byte is skipped, so a second FF is tested as a possible mark start.
            i = mark + 1;
            continue;
        }
        if (from.size() < WINDOW_MESSAGE) {
            held_.assign(from);             // the rest comes with the next read
            break;
        }
        // Rows are at offset 4 and columns at 6. The pixel sizes at 8 and 10 are skipped.
        rows = u16_at(from, 4);
        cols = u16_at(from, 6);
        i = mark + WINDOW_MESSAGE;
    }
    return keys;
}

}  // namespace host
