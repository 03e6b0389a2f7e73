// RLogin (RFC 1282) as a door server meets it from a BBS that hands its
// caller over: the handshake the client opens with, and the window-size
// messages it may send among the caller's keys. Plain data, no I/O: the
// server feeds in what it read.
//
// The handshake is four fields, each ended by a NUL:
//     ""  client-user  server-user  terminal-type/speed
// and the server answers with one NUL. velmhost takes the caller from
// server-user, "alias" or "[tag]alias" (the tag keeps the callers of two
// BBSes apart), and the terminal and its speed from the last field
// ("ansi-bbs/38400"); client-user, the BBS's own account, is not used.
//
// The window size: once the handshake is answered the server asks for it
// with the urgent byte 0x80, and a client that keeps to it sends
//     FF FF 's' 's'  rows  columns  x-pixels  y-pixels
// (16 bits each, network order) among the keys, then again whenever the
// window changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// A field longer than this (a name, a tag and its brackets, a terminal
// and its speed are far shorter) fails the handshake: a client that sends
// no NULs is refused within a few hundred bytes.
constexpr std::size_t RLOGIN_MAX_FIELD = 64;
// The BBS's tag of a caller named without one.
constexpr const char* RLOGIN_BBS = "rlogin";
// The urgent byte that asks the client for its window size.
constexpr char RLOGIN_WINDOW_REQUEST = '\x80';

struct RloginHandshake {
    enum class State { MORE, DONE, BAD };
    State state = State::MORE;
    std::string client_user, server_user, terminal;
    std::string problem;                // BAD: why, for the log
    std::string rest;                   // what came after the handshake: keys typed ahead

    // Takes the client's next bytes; the state after them. Bytes past a
    // finished or failed handshake go to `rest` (DONE) or nowhere (BAD).
    State input(std::string_view bytes);

private:
    int field_ = -1;                    // -1: the empty first field
    std::string current_;
    State fail(std::string why);
};

// Who the handshake names and how they call.
struct RloginCaller {
    std::string tag;                    // the BBS's, RLOGIN_BBS when not given
    std::string alias;
    std::string terminal_type;          // "" not given
    std::int32_t speed = 0;             // 0: not given, or not a number
};

// The caller a finished handshake names; "" or why it names nobody.
std::string rlogin_caller(const RloginHandshake& h, RloginCaller& out);

// Takes the window-size messages out of the client's bytes; gives the
// caller's keys. A message cut between two reads is held until its end
// comes (so is a lone FF, until the next byte shows what it is).
class RloginKeys {
public:
    std::string input(std::string_view wire);
    int cols = 0, rows = 0;             // 0: not told

private:
    std::string held_;
};

}  // namespace host
