// The telnet side of velmhost serve: what the host says to a telnet client
// so it sends each key at once and leaves echoing to the door, and the
// filter that takes the protocol out of both directions. The door itself
// sees only the caller's plain bytes, as on a modem line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// WILL ECHO, WILL SUPPRESS-GO-AHEAD, DO SUPPRESS-GO-AHEAD: character mode.
std::string telnet_greeting();

// The caller's bytes without telnet commands: IAC IAC is a data 255,
// option talk and subnegotiations vanish, and Enter (CR LF or CR NUL) is
// one CR. Keeps its state between reads, so a command split over two
// reads is still taken out.
struct TelnetFilter {
    enum class State { DATA, IAC, OPTION, SUB, SUB_IAC, CR };
    State state = State::DATA;
    std::string input(std::string_view bytes);
};

// The door's bytes for the telnet client: a data 255 doubled.
std::string telnet_escape(std::string_view bytes);

}  // namespace host
