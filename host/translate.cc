// Code page 437 to UTF-8 for callers whose terminal is not an ANSI-BBS one.
#include "host/translate.h"

#include <algorithm>
#include <cctype>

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

void put_glyph(std::string& out, unsigned char b, bool utf8) {
    if (utf8 && b >= 0x80) out += platform::cp437_utf8(b);
    else out += static_cast<char>(b);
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

// The end of a run of text that goes out as it came: up to the next ESC,
// and for a UTF-8 caller up to the next byte from 128 up.
std::size_t plain_run(std::string_view bytes, std::size_t from, bool utf8) {
    std::size_t i = from;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == static_cast<unsigned char>(ESC) || (utf8 && b >= 0x80)) break;
        ++i;
    }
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

void Translator::feed_into(std::string_view door_bytes, std::string& out) {
    const bool utf8 = charset == Charset::UTF8;
    out.reserve(out.size() + door_bytes.size() + door_bytes.size() / 2);
    if (utf8 && !colours_set) out += "\x1b[0;37;40m";     // before the door's first clear
    colours_set = true;
    for (std::size_t i = 0; i < door_bytes.size();) {
        if (state == State::TEXT) {
            // Text goes in runs: ASCII and the controls act as they are.
            const std::size_t end = plain_run(door_bytes, i, utf8);
            out.append(door_bytes.data() + i, end - i);
            i = end;
            if (i == door_bytes.size()) break;
            const auto b = static_cast<unsigned char>(door_bytes[i++]);
            if (b == static_cast<unsigned char>(ESC)) {
                state = State::ESC;
                out += ESC;
            } else {
                out += platform::cp437_utf8(b);
            }
            continue;
        }
        sequence_byte(door_bytes[i++], utf8, out);
    }
}

void Translator::sequence_byte(char ch, bool utf8, std::string& out) {
    const auto b = static_cast<unsigned char>(ch);
    if (state == State::ESC) {
        out += ch;
        if (ch == '[') {
            state = State::CSI;
            params.clear();
        } else {
            state = ch == ESC ? State::ESC : State::TEXT;
        }
        return;
    }
    if (b >= 0x40 && b <= 0x7E) {            // the final byte
        out += ch;
        if (utf8 && ch == 'J' && params == "2") out += "\x1b[H";
        if (utf8 && ch == 'm') out += explicit_defaults(params);
        state = State::TEXT;
    } else if (b >= 0x20 && b < 0x40 && params.size() < 16) {
        out += ch;
        params += ch;
    } else if (ch == ESC) {
        out += ch;
        state = State::ESC;
    } else if (b < 0x20) {
        // A control acts inside a sequence and leaves it open, except the
        // two that cancel it.
        out += ch;
        if (ch == CAN || ch == SUB) state = State::TEXT;
    } else {
        // Not a sequence after all: the rest is text again.
        state = State::TEXT;
        put_glyph(out, b, utf8);
    }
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
