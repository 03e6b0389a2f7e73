// Code page 437 to UTF-8 for callers whose terminal is not an ANSI-BBS one.
#include "host/translate.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

#include "platform/linux_terminal.h"
#include "platform/text.h"

namespace host {
namespace {

// Terminal types that name a PC BBS terminal: code page 437, and the
// cursor homed on a clear screen. Compared without regard to case, as a
// prefix, so "ANSI-BBS" and "PC-ANSI" variants count.
constexpr std::string_view ANSI_BBS_TYPES[] = {
    "ansi", "pcansi", "pc-ansi", "ansi-bbs", "syncterm", "netrunner", "mtelnet",
    "qodem-ansi", "cp437", "avatar", "scoansi",
};

using platform::ESC;
constexpr char CAN = '\x18', SUB = '\x1a';   // each cancels a control sequence

// A letter the caller typed, for the door: controls and ASCII are never
// made from a letter (a smiling face is not Ctrl-A).
char cp437_key(char32_t cp) {
    const int b = platform::cp437_from_unicode(cp);
    return b >= 0x80 ? static_cast<char>(b) : '?';
}

// What a byte the door sent as text becomes on the wire when it does not
// pass as it is: its UTF-8 glyph, or a 255 doubled.
std::string_view glyph_of(unsigned char b, bool utf8) {
    return utf8 ? platform::cp437_utf8(b) : std::string_view("\xFF\xFF");
}

// After an SGR sequence for a UTF-8 caller: the PC's default colours
// (light grey on black) where the sequence left the terminal's own, which
// a light-themed terminal would show as dark on white. Each parameter acts
// in turn: 0 (or empty) and 39/49 give the defaults back, 30-37 and 40-47
// set a colour.
std::string_view explicit_defaults(std::string_view params) {
    bool fg_default = false, bg_default = false;
    std::size_t start = 0;
    while (start <= params.size()) {
        std::size_t end = params.find(';', start);
        if (end == std::string_view::npos) end = params.size();
        const std::string_view p = params.substr(start, end - start);
        if (p.empty() || p == "0" || p == "00") fg_default = bg_default = true;
        else if (p == "39") fg_default = true;
        else if (p == "49") bg_default = true;
        else if (p.size() == 2 && p[0] == '3' && p[1] >= '0' && p[1] <= '7') fg_default = false;
        else if (p.size() == 2 && p[0] == '4' && p[1] >= '0' && p[1] <= '7') bg_default = false;
        start = end + 1;
    }
    if (fg_default && bg_default) return "\x1b[37;40m";
    if (fg_default) return "\x1b[37m";
    if (bg_default) return "\x1b[40m";
    return {};
}

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Whether a word of eight of the door's bytes holds one that ends a run
// of text: ESC, for a UTF-8 caller a byte from 128 up, and on a wire that
// doubles 255 a 255. The caller finds which one byte by byte.
bool word_stops(std::uint64_t w, bool utf8) {
    constexpr std::uint64_t ONES = 0x0101010101010101ULL, HIGH = 0x8080808080808080ULL;
    const auto zero_byte = [](std::uint64_t v) { return (v - ONES) & ~v & HIGH; };
    const std::uint64_t esc = zero_byte(w ^ (ONES * static_cast<unsigned char>(ESC)));
    return (esc | (utf8 ? w & HIGH : zero_byte(~w))) != 0;
}

// The end of a run of text that goes out as it came: up to the next ESC,
// for a UTF-8 caller up to the next byte from 128 up, and on a wire that
// doubles 255 up to the next 255.
std::size_t plain_run(std::string_view bytes, std::size_t from, bool utf8, bool double_ff) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = from;
    if (!utf8 && !double_ff) {
        const void* esc = std::memchr(p + i, ESC, n - i);
        return esc ? static_cast<std::size_t>(static_cast<const unsigned char*>(esc) - p) : n;
    }
    for (std::uint64_t w; i + 8 <= n; i += 8) {
        std::memcpy(&w, p + i, 8);
        if (word_stops(w, utf8)) break;
    }
    const unsigned char last = utf8 ? 0x7F : 0xFE;      // the highest byte that passes
    while (i < n && p[i] != static_cast<unsigned char>(ESC) && p[i] <= last) ++i;
    return i;
}

// The end of a run of a control sequence's parameter bytes.
std::size_t param_run(std::string_view bytes, std::size_t from) {
    std::size_t i = from;
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) >= 0x20 &&
           static_cast<unsigned char>(bytes[i]) < 0x40)
        ++i;
    return i;
}

}  // namespace

Charset charset_for_terminal(std::string_view terminal_type) {
    const std::string t = lower(terminal_type);
    for (std::string_view known : ANSI_BBS_TYPES)
        if (t == known || (t.size() > known.size() && t.compare(0, known.size(), known) == 0 &&
                           !std::isalnum(static_cast<unsigned char>(t[known.size()]))))
            return Charset::CP437;
    return Charset::UTF8;
}

Charset charset_for_emulation(int emulation) {
    return emulation == 0 ? Charset::UTF8 : Charset::CP437;
}

const char* charset_name(Charset c) { return c == Charset::CP437 ? "code page 437" : "UTF-8"; }


std::string Translator::feed(std::string_view door_bytes) {
    std::string out;
    feed_into(door_bytes, out);
    return out;
}

// One pass: the door's bytes go out in the runs that pass as they came,
// each taken in one piece; only what changes (a glyph, a doubled 255, the
// colours or the cursor home after a sequence) is written on its own.
void Translator::feed_into(std::string_view door_bytes, std::string& out, bool double_ff) {
    const bool utf8 = charset == Charset::UTF8;
    out.reserve(out.size() + door_bytes.size() + (utf8 ? door_bytes.size() / 2 : 0) + 16);
    if (utf8 && !colours_set) out += "\x1b[0;37;40m";     // before the door's first clear
    colours_set = true;
    Pending pending{door_bytes, out, 0};
    for (std::size_t i = 0; i < door_bytes.size();) {
        if (state == State::TEXT) {
            i = plain_run(door_bytes, i, utf8, double_ff);
            if (i == door_bytes.size()) break;
            const auto b = static_cast<unsigned char>(door_bytes[i++]);
            if (b == static_cast<unsigned char>(ESC)) state = State::ESC;
            else pending.replace(i - 1, glyph_of(b, utf8));
        } else if (state == State::ESC) {
            const char ch = door_bytes[i++];
            if (ch == '[') {
                state = State::CSI;
                params_len = 0;
            } else {
                state = ch == ESC ? State::ESC : State::TEXT;
                if (double_ff && ch == '\xFF') pending.replace(i - 1, "\xFF\xFF");
            }
        } else {
            i = sequence_bytes(door_bytes, i, utf8, double_ff, pending);
        }
    }
    pending.flush(door_bytes.size());
}

// Within a control sequence: its parameters as a run, then the byte that
// ends it (or leaves it open); where the text goes on.
std::size_t Translator::sequence_bytes(std::string_view bytes, std::size_t i, bool utf8,
                                       bool double_ff, Pending& pending) {
    const std::size_t run_end = param_run(bytes, i);
    const std::size_t taken = std::min(run_end - i, PARAMS_MAX - params_len);
    std::memcpy(params + params_len, bytes.data() + i, taken);
    params_len += taken;
    i += taken;
    if (i == bytes.size()) return i;
    const char ch = bytes[i++];
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x40 && b <= 0x7E) {            // the final byte
        state = State::TEXT;
        if (!utf8) return i;
        const std::string_view given(params, params_len);
        if (ch == 'J' && given == "2") pending.insert(i, "\x1b[H");
        if (ch == 'm') pending.insert(i, explicit_defaults(given));
    } else if (ch == ESC) {
        state = State::ESC;
    } else if (b < 0x20) {
        // A control acts inside a sequence and leaves it open, except the
        // two that cancel it.
        if (ch == CAN || ch == SUB) state = State::TEXT;
    } else {
        // Not a sequence after all (a parameter past the room for them, or
        // a byte from 127 up): the rest is text again.
        state = State::TEXT;
        if (b >= 0x80 && (utf8 || (double_ff && b == 0xFF))) pending.replace(i - 1, glyph_of(b, utf8));
    }
    return i;
}

std::string Translator::keys(std::string_view caller_bytes) {
    if (charset == Charset::CP437) return std::string(caller_bytes);
    std::string out;
    out.reserve(caller_bytes.size());
    for (char ch : caller_bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (key_bytes_left > 0) {
            if ((b & 0xC0) == 0x80) {
                key_code = (key_code << 6) | (b & 0x3F);
                if (--key_bytes_left == 0) out += cp437_key(key_code);
                continue;
            }
            key_bytes_left = 0;
            out += '?';                     // a letter cut short; b starts afresh
        }
        if (b < 0x80) {
            out += ch;
        } else if ((b & 0xE0) == 0xC0) {
            key_code = b & 0x1F;
            key_bytes_left = 1;
        } else if ((b & 0xF0) == 0xE0) {
            key_code = b & 0x0F;
            key_bytes_left = 2;
        } else if ((b & 0xF8) == 0xF0) {
            key_code = b & 0x07;
            key_bytes_left = 3;
        } else {
            out += '?';
        }
    }
    return out;
}

std::string Translator::close_sequence() {
    if (state == State::TEXT) return {};
    state = State::TEXT;
    return std::string(1, CAN);
}

}  // namespace host
