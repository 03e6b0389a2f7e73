// Telnet negotiation and filtering for velmhost serve.
#include "host/telnet.h"

namespace host {
namespace {

constexpr unsigned char IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250,
                        SE = 240, OPT_ECHO = 1, OPT_SGA = 3;
constexpr char CR = '\r', LF = '\n', NUL = '\0';

}  // namespace

std::string telnet_greeting() {
    const unsigned char bytes[] = {IAC, WILL, OPT_ECHO, IAC, WILL, OPT_SGA, IAC, DO, OPT_SGA};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

std::string TelnetFilter::input(std::string_view bytes) {
    std::string out;
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        switch (state) {
        case State::CR:
            state = State::DATA;
            if (ch == LF || ch == NUL) break;   // the rest of an Enter
            [[fallthrough]];
        case State::DATA:
            if (b == IAC) {
                state = State::IAC;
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
                state = State::OPTION;
            } else if (b == SB) {
                state = State::SUB;
            } else {
                state = State::DATA;            // a two-byte command: dropped
            }
            break;
        case State::OPTION:
            state = State::DATA;
            break;
        case State::SUB:
            if (b == IAC) state = State::SUB_IAC;
            break;
        case State::SUB_IAC:
            state = b == SE ? State::DATA : State::SUB;
            break;
        }
    }
    return out;
}

std::string telnet_escape(std::string_view bytes) {
    std::string out;
    for (char ch : bytes) {
        out += ch;
        if (static_cast<unsigned char>(ch) == IAC) out += ch;
    }
    return out;
}

}  // namespace host
