// The WebSocket side of velmhost serve's web terminal (RFC 6455, server
// end): a reader that takes the frames out of the bytes a browser sends
// and a writer for the frames sent back. Neither does any I/O: the poll
// loop feeds the reader what it read and writes what comes out.
//
// The wire protocol between the page (web/page.js) and the server, after
// the upgrade on /ws (or /ws?resume=TOKEN, see http.h):
//   server -> page  first, one text frame of JSON: {"bbs":"NAME","token":"TOKEN"}
//                   NAME is the BBS's name from GLOMBERY.CFG as UTF-8;
//                   TOKEN lets the page come back to the same call after
//                   a dropped connection (/ws?resume=TOKEN) within 60 s.
//                   Then binary frames only: the caller's screen as UTF-8
//                   text and ANSI sequences, cut anywhere (a character may
//                   straddle two frames).
//   page -> server  binary frames of the keys typed, as UTF-8. Text frames
//                   are taken as keys too (a plain WebSocket client's way).
//   either          close with a code; the server answers pings and sends
//                   pings of its own, which browsers answer by themselves.
//   A call that ends (back to town, a hang-up, the time limit) is closed
//   with 1000; a token that names no call waiting is refused with close
//   4404 and the page then says the call has ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

enum class WsOpcode : std::uint8_t {
    CONTINUATION = 0x0, TEXT = 0x1, BINARY = 0x2, CLOSE = 0x8, PING = 0x9, PONG = 0xA,
};

// Close codes the server sends.
enum WsCloseCode : std::uint16_t {
    WS_NORMAL = 1000,
    WS_GOING_AWAY = 1001,
    WS_PROTOCOL_ERROR = 1002,
    WS_BAD_DATA = 1007,             // a text frame that is not UTF-8
    WS_TOO_BIG = 1009,
    WS_NO_SUCH_CALL = 4404,         // a resume token that names no waiting call
};

// A browser's keys come a few bytes at a time; a paste is the most a
// page sends at once. A frame longer than WS_MAX_FRAME, or a message
// (a frame and its continuations) longer than WS_MAX_MESSAGE, is closed
// with 1009. Control frames carry 125 bytes at most, as the protocol says.
constexpr std::size_t WS_MAX_FRAME = 16 * 1024;
constexpr std::size_t WS_MAX_MESSAGE = 64 * 1024;
constexpr std::size_t WS_MAX_CONTROL = 125;

// The reader: one per connection, fed every byte the client sends, in
// pieces of any size. Data is handed on as it arrives (a long message is
// never held whole; text up to its first byte that is not UTF-8), so the
// reader's memory stays the size of one header and one control frame
// whatever the client sends. Anything the protocol
// forbids (an unmasked frame, reserved bits or opcodes, a fragmented or
// long control frame, a continuation without a start, a bad close code)
// fails the connection with 1002, bad UTF-8 in a text message with 1007,
// too long a frame or message with 1009: `state` becomes CLOSED, the close
// frame waits in the output, and every later byte is ignored.
struct WebSocketReader {
    enum class State {
        OPEN,           // reading frames
        CLOSING,        // the server sent close and waits for the client's
        CLOSED,         // close was sent and answered, or the client failed
    };
    State state = State::OPEN;
    // The code of the close that ended the connection: the one the client
    // sent (0 when its close carried none), or the one it was failed with.
    std::uint16_t close_code = 0;
    bool client_closed = false;     // the client sent a close frame
    // Pongs the client sent: a server that pings an idle caller sees here
    // whether the other end is still there.
    std::uint64_t pongs = 0;

    // The client's data (binary and text alike), unmasked, from `bytes`.
    std::string input(std::string_view bytes);
    // The frames owed to the client (a pong, a close), ready for the wire;
    // empty when none. A flood of pings leaves only the latest pong
    // waiting, so a client that pings and never reads cannot grow it;
    // nothing follows a close. Take it when the socket can be written.
    std::string take_output();
    bool has_output() const { return !pong_.empty() || !close_.empty(); }
    // Starts the server's close with `code` (a no-op unless OPEN).
    void close(std::uint16_t code);

private:
    enum class Part { HEAD, PAYLOAD };
    void fail(std::uint16_t code);
    bool head_complete();
    bool check_head();
    void take_payload(std::string_view chunk, std::string& data);
    void end_frame();
    void end_control();
    std::size_t utf8_prefix(std::string_view chunk);

    Part part_ = Part::HEAD;
    std::uint8_t head_[14] = {};
    std::size_t head_len_ = 0;
    WsOpcode opcode_ = WsOpcode::CONTINUATION;
    bool fin_ = false;
    std::uint8_t mask_[4] = {};
    std::uint64_t left_ = 0;            // payload bytes of this frame still to come
    std::uint64_t mask_at_ = 0;         // payload bytes of this frame read so far
    bool in_message_ = false;           // a data message waits for continuations
    bool text_message_ = false;
    std::uint64_t message_len_ = 0;
    int utf8_need_ = 0;                 // continuation bytes still owed
    std::uint8_t utf8_lo_ = 0x80, utf8_hi_ = 0xBF;   // range of the next one
    std::string control_;               // a control frame's payload being read
    std::string pong_, close_;          // owed to the client
};

// One unfragmented, unmasked frame from the server.
std::string websocket_frame(WsOpcode opcode, std::string_view payload);

// The first text frame of a call: {"bbs":NAME,"token":TOKEN}, the strings
// escaped for JSON. `bbs_utf8` must be UTF-8 (a byte that is not makes
// U+FFFD); the token is the server's own, letters, digits, '-' and '_'.
std::string websocket_hello(std::string_view bbs_utf8, std::string_view token);

// Whether a close code may appear in a close frame on the wire.
bool websocket_close_code_valid(std::uint16_t code);

}  // namespace host
