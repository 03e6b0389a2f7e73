// The telnet side of velmhost serve: what the host says to a telnet client
// so it sends each key at once, leaves echoing to the host and the door,
// and tells its terminal type and window size; and the filter that takes
// the protocol out of both directions. The door itself sees only the
// caller's plain bytes, as on a modem line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// WILL ECHO, WILL SUPPRESS-GO-AHEAD, DO SUPPRESS-GO-AHEAD, WILL BINARY,
// DO BINARY, DO TERMINAL-TYPE, DO NAWS.
std::string telnet_greeting();

// The caller's bytes without telnet commands: IAC IAC is a data 255,
// option talk and subnegotiations vanish (a stray IAC never reaches the
// door), and Enter (CR LF, CR NUL, or the bare LF of a raw client such as
// netcat) is one CR, the door's Enter. Keeps its state between
// reads, so a command split over two reads is still taken out. What the
// client tells of itself is kept; what the host owes it in answer waits in
// `reply`.
struct TelnetFilter {
    enum class State { DATA, IAC, OPTION, SUB, SUB_IAC, CR };
    State state = State::DATA;
    std::uint8_t command = 0;           // WILL, WONT, DO or DONT being read
    std::string sub;                    // a subnegotiation being read
    bool asked_type = false;

    std::string terminal_type;          // printable ASCII, at most 40; "" not told
    int cols = 0, rows = 0;             // 0: not told
    std::string reply;                  // for the client, ready for the wire

    std::string input(std::string_view bytes);
};

// The door's bytes for the telnet client: a data 255 doubled.
std::string telnet_escape(std::string_view bytes);
// The same, added to `out`.
void telnet_escape_into(std::string_view bytes, std::string& out);

}  // namespace host
