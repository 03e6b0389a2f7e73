/*
 * Tests the server side of a WebSocket connection: the reader of client frames, the frame writer
 * and the hello message. Each table case builds raw client bytes with client_frame and feeds them
 * to a fresh WebSocketReader. It then checks four things: the data handed on, the bytes owed back
 * from take_output, whether the state ended CLOSED, and close_code. Further tests cover which
 * close codes are echoed, ping floods that keep only the last pong, the message cap across
 * fragments, and a close begun by the server. Two more check the shortest length form of
 * websocket_frame and the JSON escaping in websocket_hello.
 */
#include "host/websocket.h"

#include <gtest/gtest.h>

namespace host {
namespace {

// A client's frame: first byte as given (FIN, RSV, opcode), the payload
// masked with a fixed key, its length in the shortest form unless `len64`.
std::string client_frame(std::uint8_t b0, std::string_view payload, bool masked = true,
                         bool len64 = false) {
    // The key follows the length bytes, and payload byte i is XORed with KEY[i % 4], so byte 5
    // uses KEY[1]; the reader has to undo this with the key it finds in the frame.
    static constexpr std::uint8_t KEY[4] = {0x37, 0xFA, 0x21, 0x3D};
    std::string f(1, static_cast<char>(b0));
    const std::uint8_t mask_bit = masked ? 0x80 : 0x00;
    const std::uint64_t n = payload.size();
    // Lengths up to 125 sit in the low seven bits beside the mask bit, so a masked 3-byte payload
    // gives 0x83.
    if (!len64 && n < 126) {
        f += static_cast<char>(mask_bit | n);
    } else if (!len64 && n <= 0xFFFF) {
        // 126 marks a 16-bit length, high byte first: 300 gives 0x7E, then 0x01 and 0x2C.
        f += static_cast<char>(mask_bit | 126);
        f += static_cast<char>(n >> 8), f += static_cast<char>(n & 0xFF);
    } else {
        // 127 marks a 64-bit length; with len64 even "wide" takes this form, as seven zero bytes
        // and then 4.
        f += static_cast<char>(mask_bit | 127);
        for (int shift = 56; shift >= 0; shift -= 8) f += static_cast<char>((n >> shift) & 0xFF);
    }
    // An unmasked frame carries no key and its payload as is; the reader must refuse it.
    if (!masked) return f + std::string(payload);
    for (std::uint8_t k : KEY) f += static_cast<char>(k);
    for (std::size_t i = 0; i < payload.size(); ++i)
        f += static_cast<char>(payload[i] ^ KEY[i % 4]);
    return f;
}

// The code takes two bytes, high byte first, then the reason: 1000 gives 0x03 0xE8.
std::string close_payload(std::uint16_t code, std::string_view reason = "") {
    return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)} +
           std::string(reason);
}

// The close frame the reader owes the client when it closes with code, compared byte for byte.
std::string server_close(std::uint16_t code) {
    return websocket_frame(WsOpcode::CLOSE, close_payload(code));
}

constexpr std::uint8_t FIN = 0x80;
// FIN marks a message's last frame; a frame without it must be followed by CONT frames.
constexpr std::uint8_t CONT = 0x0, TEXT = 0x1, BIN = 0x2, CLOSE = 0x8, PING = 0x9, PONG = 0xA;

// data is every return of input joined together; out is what take_output gives afterwards; code is
// close_code, 0 when no code was seen.
struct Case {
    const char* name;
    std::string in;
    std::string data;           // handed on
    std::string out;            // owed to the client
    bool closed;
    std::uint16_t code;
};

std::vector<Case> cases() {
    // The close owed for every input the protocol forbids.
    const std::string failed = server_close(WS_PROTOCOL_ERROR);
    return {
        {"binary", client_frame(FIN | BIN, "abc"), "abc", "", false, 0},
        {"text", client_frame(FIN | TEXT, "h\xC3\xA9llo \xE2\x82\xAC \xF0\x9F\x98\x80"),
         "h\xC3\xA9llo \xE2\x82\xAC \xF0\x9F\x98\x80", "", false, 0},
        {"empty frames", client_frame(FIN | BIN, "") + client_frame(FIN | TEXT, "") +
         client_frame(FIN | BIN, "z"), "z", "", false, 0},
        {"16-bit length", client_frame(FIN | BIN, std::string(300, 'k')), std::string(300, 'k'),
         "", false, 0},
        {"64-bit length", client_frame(FIN | BIN, "wide", true, true), "wide", "", false, 0},
        {"fragments", client_frame(BIN, "ab") + client_frame(CONT, "cd") +
         client_frame(FIN | CONT, "e"), "abcde", "", false, 0},
        {"ping between fragments", client_frame(BIN, "ab") + client_frame(FIN | PING, "p1") +
         client_frame(FIN | CONT, "cd"), "abcd", websocket_frame(WsOpcode::PONG, "p1"), false, 0},
        {"a character across fragments", client_frame(TEXT, "\xE2\x82") +
         client_frame(FIN | CONT, "\xAC!"), "\xE2\x82\xAC!", "", false, 0},
        {"pong ignored", client_frame(FIN | PONG, "x") + client_frame(FIN | BIN, "k"), "k", "",
         false, 0},
        {"unmasked", client_frame(FIN | BIN, "x") + client_frame(FIN | BIN, "y", false), "x",
         failed, true, WS_PROTOCOL_ERROR},
        {"reserved bit", client_frame(FIN | 0x40 | BIN, "x"), "", failed, true, WS_PROTOCOL_ERROR},
        {"reserved data opcode", client_frame(FIN | 0x3, "x"), "", failed, true, WS_PROTOCOL_ERROR},
        {"reserved control opcode", client_frame(FIN | 0xB, ""), "", failed, true,
         WS_PROTOCOL_ERROR},
        {"fragmented ping", client_frame(PING, "x"), "", failed, true, WS_PROTOCOL_ERROR},
        {"long ping", client_frame(FIN | PING, std::string(126, 'p')), "", failed, true,
         WS_PROTOCOL_ERROR},
        {"continuation without start", client_frame(FIN | CONT, "x"), "", failed, true,
         WS_PROTOCOL_ERROR},
        {"new message inside another", client_frame(BIN, "a") + client_frame(FIN | TEXT, "b"),
         "a", failed, true, WS_PROTOCOL_ERROR},
        {"overlong form", client_frame(FIN | TEXT, "ok\xC0\xAF"), "ok", server_close(WS_BAD_DATA),
         true, WS_BAD_DATA},
        {"surrogate", client_frame(FIN | TEXT, "\xED\xA0\x80"), "\xED", server_close(WS_BAD_DATA),
         true, WS_BAD_DATA},
        {"past U+10FFFF", client_frame(FIN | TEXT, "\xF4\x90\x80\x80"), "\xF4",
         server_close(WS_BAD_DATA), true, WS_BAD_DATA},
        {"text ends inside a character", client_frame(FIN | TEXT, "a\xE2\x82"), "a\xE2\x82",
         server_close(WS_BAD_DATA), true, WS_BAD_DATA},
        {"binary is not checked", client_frame(FIN | BIN, "\xC0\xFF"), "\xC0\xFF", "", false, 0},
        {"close echoed", client_frame(FIN | CLOSE, close_payload(1000, "bye")) +
         client_frame(FIN | BIN, "late"), "", server_close(1000), true, 1000},
        {"close without a code", client_frame(FIN | CLOSE, ""), "",
         websocket_frame(WsOpcode::CLOSE, ""), true, 0},
        {"close of one byte", client_frame(FIN | CLOSE, "\x03"), "", failed, true,
         WS_PROTOCOL_ERROR},
        {"close with a bad reason", client_frame(FIN | CLOSE, close_payload(1000, "\xFF")), "",
         server_close(WS_BAD_DATA), true, WS_BAD_DATA},
        {"too long a frame", client_frame(FIN | BIN, std::string(WS_MAX_FRAME + 1, 'x')), "",
         server_close(WS_TOO_BIG), true, WS_TOO_BIG},
    };
}

// Every case fed whole, split at every position, and a byte at a time.
TEST(WebSocketReader, ReadsFramesAndFailsWhatTheProtocolForbids) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // Only the oversized-frame case passes 1000 bytes; it is cut every 97 bytes to keep the
        // run short.
        const std::size_t step = c.in.size() > 1000 ? 97 : 1;
        // Cut 0 puts everything in the second call and the last cut leaves it empty, so a split
        // inside a header, mask key or payload must give the same result.
        for (std::size_t cut = 0; cut <= c.in.size(); cut += step) {
            WebSocketReader r;
            std::string got = r.input(c.in.substr(0, cut));
            // Returns are joined, so a reader may hand on a fragment before its message ends; "new
            // message inside another" expects "a" even though it fails.
            got += r.input(c.in.substr(cut));
            ASSERT_EQ(c.data, got) << "cut at " << cut;
            ASSERT_EQ(c.out, r.take_output()) << "cut at " << cut;
            ASSERT_EQ(c.closed, r.state == WebSocketReader::State::CLOSED) << "cut at " << cut;
            ASSERT_EQ(c.code, r.close_code) << "cut at " << cut;
        }
        WebSocketReader r;
        std::string got;
        // A one-byte view of the loop variable, so each call sees exactly one byte.
        for (char b : c.in) got += r.input(std::string_view(&b, 1));
        EXPECT_EQ(c.data, got);
        EXPECT_EQ(c.out, r.take_output());
    }
}

TEST(WebSocketReader, AnswersValidCloseCodesAndRefusesTheOthers) {
    // Each valid code must come back in the server's close frame unchanged, with client_closed
    // set.
    for (std::uint16_t code : {1000, 1001, 1002, 1003, 1007, 1008, 1009, 1010, 1011, 1014,
                               3000, 4000, 4999}) {
        SCOPED_TRACE(code);
        WebSocketReader r;
        r.input(client_frame(FIN | CLOSE, close_payload(code, "why")));
        EXPECT_EQ(server_close(code), r.take_output());
        EXPECT_TRUE(r.client_closed);
        EXPECT_EQ(code, r.close_code);
    }
    // Each of these is refused: the answer is a protocol-error close, and close_code becomes that
    // error, not the client's code.
    for (std::uint16_t code : {0, 999, 1004, 1005, 1006, 1015, 1016, 1100, 2000, 2999,
                               5000, 65535}) {
        SCOPED_TRACE(code);
        WebSocketReader r;
        r.input(client_frame(FIN | CLOSE, close_payload(code)));
        EXPECT_EQ(server_close(WS_PROTOCOL_ERROR), r.take_output());
        EXPECT_EQ(WS_PROTOCOL_ERROR, r.close_code);
    }
}

TEST(WebSocketReader, KeepsOnlyTheLatestPongOfAFlood) {
    std::string flood;
    // 5000 pings in one input must leave one pong carrying the last payload, so owed output does
    // not grow with the flood.
    for (int i = 0; i < 5000; ++i) flood += client_frame(FIN | PING, std::to_string(i));
    WebSocketReader r;
    EXPECT_EQ("", r.input(flood));
    EXPECT_EQ(websocket_frame(WsOpcode::PONG, "4999"), r.take_output());
    EXPECT_FALSE(r.has_output());
    // The client's own pongs are counted, never answered.
    r.input(client_frame(FIN | PONG, "") + client_frame(FIN | PONG, "x"));
    EXPECT_EQ(2u, r.pongs);
    EXPECT_FALSE(r.has_output());
    // A pong waiting when the connection fails is dropped: the close is last.
    r.input(client_frame(FIN | PING, "a") + client_frame(FIN | BIN, "x", false));
    EXPECT_EQ(server_close(WS_PROTOCOL_ERROR), r.take_output());
}

TEST(WebSocketReader, CapsAMessageAcrossItsFragments) {
    const std::string piece(WS_MAX_FRAME, 'm');
    std::string in = client_frame(BIN, piece);
    // Pieces are added while another whole one still fits under WS_MAX_MESSAGE; the next line
    // expects the total to equal the cap exactly.
    for (std::size_t sent = WS_MAX_FRAME; sent + WS_MAX_FRAME <= WS_MAX_MESSAGE; sent += WS_MAX_FRAME)
        in += client_frame(CONT, piece);
    WebSocketReader r;
    EXPECT_EQ(WS_MAX_MESSAGE, r.input(in).size());   // exactly the cap: taken
    // One more byte takes the message past the cap: nothing is handed on and the close is
    // WS_TOO_BIG.
    EXPECT_EQ("", r.input(client_frame(FIN | CONT, "!")));
    EXPECT_EQ(server_close(WS_TOO_BIG), r.take_output());
    // A 64-bit length with its top bit set is just too long.
    WebSocketReader huge;
    huge.input(std::string("\x82\xFF\x80\x00\x00\x00\x00\x00\x00\x00" "abcd", 14));
    EXPECT_EQ(WS_TOO_BIG, huge.close_code);
}

TEST(WebSocketReader, ServerCloseWaitsForTheClientsAndDropsDataMeanwhile) {
    WebSocketReader r;
    // After its own close the reader waits in CLOSING; data and pings are dropped unanswered until
    // the client's close moves it to CLOSED.
    r.close(WS_NORMAL);
    EXPECT_EQ(WebSocketReader::State::CLOSING, r.state);
    EXPECT_EQ(server_close(WS_NORMAL), r.take_output());
    EXPECT_EQ("", r.input(client_frame(FIN | BIN, "late") + client_frame(FIN | PING, "p")));
    EXPECT_FALSE(r.has_output());
    r.input(client_frame(FIN | CLOSE, close_payload(WS_NORMAL)));
    EXPECT_EQ(WebSocketReader::State::CLOSED, r.state);
    EXPECT_TRUE(r.client_closed);
    EXPECT_FALSE(r.has_output());                    // the close is not answered twice
    r.close(WS_GOING_AWAY);
    EXPECT_FALSE(r.has_output());
}

TEST(WebSocketFrame, UsesTheShortestLength) {
    // Each edge of the three length forms: 125 is the last one-byte length, 126 the first 16-bit
    // one, 65535 the last 16-bit one and 65536 the first 64-bit one.
    const struct { std::size_t n; std::string head; } cases[] = {
        {0, std::string("\x82\x00", 2)},
        {125, "\x82\x7D"},
        {126, std::string("\x82\x7E\x00\x7E", 4)},
        {65535, "\x82\x7E\xFF\xFF"},
        {65536, std::string("\x82\x7F\x00\x00\x00\x00\x00\x01\x00\x00", 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        const std::string f = websocket_frame(WsOpcode::BINARY, std::string(c.n, 'x'));
        EXPECT_EQ(c.head, f.substr(0, c.head.size()));
        // Header plus payload with nothing between shows that server frames carry no mask key.
        EXPECT_EQ(c.head.size() + c.n, f.size());
    }
}

TEST(WebSocketHello, EscapesTheNameForJson) {
    EXPECT_EQ(websocket_frame(WsOpcode::TEXT,
                              "{\"bbs\":\"The \\\"Dark\\\" \\\\ BBS\\u001b \xC3\xBC\xEF\xBF\xBD\","
                              "\"token\":\"Ab-_9\"}"),
              websocket_hello("The \"Dark\" \\ BBS\x1b \xC3\xBC\xFC", "Ab-_9"));
}

}  // namespace
}  // namespace host
