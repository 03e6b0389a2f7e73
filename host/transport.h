// How a caller's bytes reach the host: one transport per kind of
// connection (telnet, the web terminal, RLogin, SSH, a terminal or pipe on
// standard input and output, a BBS's socket), each a small table of its own in a
// transport_*.cc file beside the others. The relay and the login see only
// the caller's plain keys and the door's plain bytes; a transport turns
// the wire's bytes into keys, the door's bytes into the wire's, and says
// what the client told of its terminal.
//
// A transport does no I/O: the relay reads and writes the descriptors and
// hands it the bytes, so every transport is tested as data.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace host {

// What the caller's client has said of its terminal so far.
struct TerminalInfo {
    std::string type;                   // "" not told
    int cols = 0, rows = 0;             // 0: not told
    bool one_charset = false;           // it takes UTF-8 only (a browser's terminal)
};

class Transport {
public:
    virtual ~Transport() = default;
    // For the log and the sysop: "telnet", "web", "stdio", ...
    virtual const char* name() const = 0;
    // What the client needs before anything else (telnet's offers).
    virtual std::string greeting() { return {}; }
    // The wire's bytes as they came; gives the caller's plain keys. What
    // the protocol owes the client in answer is added to `reply`.
    virtual std::string input(std::string_view wire, std::string& reply) = 0;
    // The door's (or the host's) plain bytes, made ready for the wire and
    // added to `wire`.
    virtual void output(std::string_view plain, std::string& wire) = 0;
    // What output() does to each byte, where it does no more than that:
    // the relay then translates the door's bytes straight onto the wire.
    enum class Bytes { FRAMED, AS_THEY_ARE, FF_DOUBLED };
    virtual Bytes output_bytes() const { return Bytes::FRAMED; }
    // The client has said that it is leaving, or broke its protocol: once
    // `reply` is out, the call ends as a hang-up does.
    virtual bool peer_done() const { return false; }
    // The last bytes before the host closes the connection itself.
    virtual std::string farewell() { return {}; }
    virtual TerminalInfo terminal() const { return {}; }
};

// Telnet, as velmhost serve speaks it: `negotiate` sends the host's option
// offers first (a BBS that hands over its telnet socket has negotiated
// already).
std::unique_ptr<Transport> make_telnet_transport(bool negotiate);
// Bytes as they are: a terminal, a pipe or a BBS's raw socket. `name` is
// for the log and must outlive the transport (a string literal).
std::unique_ptr<Transport> make_plain_transport(const char* name);
// The web terminal, after the WebSocket upgrade: `hello` is the first
// frame the page is sent (websocket_hello).
std::unique_ptr<Transport> make_web_transport(std::string hello);
// RLogin after its handshake (rlogin.h): the terminal type the handshake
// gave ("" none).
std::unique_ptr<Transport> make_rlogin_transport(std::string terminal_type);
// An SSH session's channel, after the shell request: `terminal` is what
// the pty request and the window changes since have told, kept up to date
// by the SSH side.
std::unique_ptr<Transport> make_ssh_transport(std::shared_ptr<const TerminalInfo> terminal);

}  // namespace host
