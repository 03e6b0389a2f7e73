// Telnet negotiation and filtering for velmhost serve.
#include "host/telnet.h"

#include "platform/text.h"

namespace host {
namespace {

constexpr unsigned char IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250,
                        SE = 240, OPT_BINARY = 0, OPT_ECHO = 1, OPT_SGA = 3, OPT_TTYPE = 24,
                        OPT_NAWS = 31, TTYPE_IS = 0, TTYPE_SEND = 1;
using platform::CR;
using platform::LF;
using platform::NUL;
// Bytes past 64 are dropped, but the subnegotiation is still read up to its IAC SE, so the stream
// stays in step.
constexpr std::size_t SUB_MAX = 64;             // longer subnegotiations are cut
constexpr std::size_t TERMINAL_TYPE_MAX = 40;

std::string bytes(std::initializer_list<unsigned char> b) { return std::string(b.begin(), b.end()); }

// What the client said of an option; the host's answer, if it owes one.
void answer_option(TelnetFilter& f, std::uint8_t command, std::uint8_t option) {
    // Terminal type gets one SEND request, no matter how often the client says WILL. Other WILLs
    // are refused with DONT unless they are NAWS, SGA or BINARY, and DOs are refused with WONT
    // unless they are ECHO, SGA or BINARY. Accepted options and WONT/DONT get no reply, since the
    // greeting has already asked for what the host wants.
    if (command == WILL && option == OPT_TTYPE && !f.asked_type) {
        f.asked_type = true;
        f.reply += bytes({IAC, SB, OPT_TTYPE, TTYPE_SEND, IAC, SE});
    } else if (command == WILL && option != OPT_TTYPE && option != OPT_NAWS &&
               option != OPT_SGA && option != OPT_BINARY) {
        f.reply += bytes({IAC, DONT, option});
    } else if (command == DO && option != OPT_ECHO && option != OPT_SGA && option != OPT_BINARY) {
        f.reply += bytes({IAC, WONT, option});
    }
}

void take_sub(TelnetFilter& f) {
    const std::string& s = f.sub;
    // Only printable ASCII other than space is kept, up to 40 characters, so the stored type holds
    // no control byte.
    if (s.size() >= 2 && static_cast<unsigned char>(s[0]) == OPT_TTYPE && s[1] == TTYPE_IS) {
        std::string type;
        for (std::size_t i = 2; i < s.size() && type.size() < TERMINAL_TYPE_MAX; ++i)
            if (s[i] > ' ' && s[i] < 0x7F) type += s[i];
        f.terminal_type = type;
    } else if (s.size() >= 5 && static_cast<unsigned char>(s[0]) == OPT_NAWS) {
        const auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
        f.cols = at(1) * 256 + at(2);
        f.rows = at(3) * 256 + at(4);
    }
}

}  // namespace

std::string telnet_greeting() {
    // The host offers to echo and to suppress go-ahead, asks binary both ways, and asks for the
    // terminal type and window size.
    return bytes({IAC, WILL, OPT_ECHO, IAC, WILL, OPT_SGA, IAC, DO, OPT_SGA, IAC, WILL, OPT_BINARY,
                  IAC, DO, OPT_BINARY, IAC, DO, OPT_TTYPE, IAC, DO, OPT_NAWS});
}

// The state lives in the filter, so a command split across two reads completes on the next call.
// Each Enter comes out as a single CR: "a\r\nb", "a\r\0b" and "a\nb" all give "a\rb". A doubled
// 255 gives one data byte 255, and every command byte is kept out of the output.
std::string TelnetFilter::input(std::string_view data) {
    std::string out;
    for (char ch : data) {
        const auto b = static_cast<unsigned char>(ch);
        switch (state) {
        case State::CR:
            state = State::DATA;
            if (ch == LF || ch == NUL) break;   // the rest of an Enter
            // A byte after CR that is not LF or NUL is handled as ordinary data, including an IAC.
            [[fallthrough]];
        case State::DATA:
            if (b == IAC) {
                state = State::IAC;
            } else if (ch == LF) {
                out += CR;                      // a client whose Enter is a bare LF
            } else {
                out += ch;
                if (ch == CR) state = State::CR;
            }
            break;
        case State::IAC:
            if (b == IAC) {
                out += ch;
                state = State::DATA;
            } else if (b == WILL || b == WONT || b == DO || b == DONT) {
                command = b;
                state = State::OPTION;
            } else if (b == SB) {
                sub.clear();
                state = State::SUB;
            } else {
                // Any other command byte after IAC ends the command, and nothing is passed on.
                state = State::DATA;            // a two-byte command: dropped
            }
            break;
        case State::OPTION:
            answer_option(*this, command, b);
            state = State::DATA;
            break;
        case State::SUB:
            if (b == IAC) state = State::SUB_IAC;
            else if (sub.size() < SUB_MAX) sub += ch;
            break;
        case State::SUB_IAC:
            if (b == SE) {
                take_sub(*this);
                state = State::DATA;
            } else {
                if (b == IAC && sub.size() < SUB_MAX) sub += ch;   // a data 255 inside
                state = State::SUB;
            }
            break;
        }
    }
    return out;
}

// Each 255 in outgoing data is doubled so the client reads it as data rather than as a command:
// "a\xFFb" becomes "a\xFF\xFFb". Each pass copies up to and including the next 255, then adds a
// second one.
void telnet_escape_into(std::string_view data, std::string& out) {
    // Runs without a 255 go in whole.
    while (!data.empty()) {
        const std::size_t at = data.find(static_cast<char>(IAC));
        if (at == std::string_view::npos) {
            out += data;
            return;
        }
        out += data.substr(0, at + 1);
        out += static_cast<char>(IAC);
        data.remove_prefix(at + 1);
    }
}

std::string telnet_escape(std::string_view data) {
    std::string out;
    out.reserve(data.size());
    telnet_escape_into(data, out);
    return out;
}

}  // namespace host
