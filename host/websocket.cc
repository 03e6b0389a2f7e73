/*
 * Takes the frames out of a browser's bytes and builds the server's frames. WebSocketReader::input
 * gathers header bytes, checks the first two in check_head, reads the length and mask in
 * head_complete, then unmasks payload chunks in take_payload until end_frame; control payloads
 * collect in control_ for end_control. Every protocol failure goes through fail, which queues a
 * close frame only while OPEN and sets CLOSED, after which input takes no more bytes. Owed frames
 * wait in pong_ and close_ until take_output hands them over.
 */
#include "host/websocket.h"

#include <algorithm>

namespace host {
namespace {

constexpr std::uint8_t WS_FIN = 0x80, WS_RSV = 0x70, WS_MASKED = 0x80;
constexpr std::uint8_t WS_LEN_16 = 126, WS_LEN_64 = 127;

bool is_control(WsOpcode op) { return (static_cast<std::uint8_t>(op) & 0x08) != 0; }

bool is_known(std::uint8_t op) {
    // Only the data opcodes 0-2 and the control opcodes 8-10 are defined; the reserved 3-7 and
    // 11-15 fail the frame.
    return op <= 0x2 || (op >= 0x8 && op <= 0xA);
}

// One byte through the UTF-8 check: `need` continuation bytes are still
// owed, the next of them in [lo, hi] (which shuts out overlong forms,
// surrogates and code points past U+10FFFF). False when `c` cannot come
// next.
bool utf8_step(int& need, std::uint8_t& lo, std::uint8_t& hi, std::uint8_t c) {
    if (need > 0) {
        if (c < lo || c > hi) return false;
        --need;
        // Only the first continuation byte has a narrowed range; every later one may be anything
        // in 0x80-0xBF.
        lo = 0x80, hi = 0xBF;
        return true;
    }
    if (c < 0x80) return true;
    struct Lead { std::uint8_t first, last; int need; std::uint8_t lo, hi; };
    // Each entry gives a range of lead bytes, how many continuation bytes follow, and the first
    // one's range. Leads 0x80-0xC1 and 0xF5-0xFF match no entry and are refused.
    static constexpr Lead LEADS[] = {
        {0xC2, 0xDF, 1, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0xA0, 0xBF},
        {0xE1, 0xEC, 2, 0x80, 0xBF}, {0xED, 0xED, 2, 0x80, 0x9F},
        {0xEE, 0xEF, 2, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x90, 0xBF},
        {0xF1, 0xF3, 3, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x80, 0x8F},
    };
    for (const Lead& l : LEADS) {
        if (c >= l.first && c <= l.last) {
            need = l.need, lo = l.lo, hi = l.hi;
            return true;
        }
    }
    return false;
}

// The length of the whole UTF-8 character at the start of `s`; 0 when it
// is not one.
std::size_t utf8_length(std::string_view s) {
    int need = 0;
    std::uint8_t lo = 0x80, hi = 0xBF;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (!utf8_step(need, lo, hi, static_cast<std::uint8_t>(s[i]))) return 0;
        if (need == 0) return i + 1;
    }
    return 0;
}

void append_json_string(std::string& out, std::string_view s) {
    static constexpr char HEX[] = "0123456789abcdef";
    out += '"';
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<std::uint8_t>(s[i]);
        if (c >= 0x80) {
            // For example, "\xC3\xBC" gives 2. A stray 0x80, or a character cut off at the end,
            // gives 0; that writes U+FFFD and moves on one byte.
            const std::size_t n = utf8_length(s.substr(i));
            out += n ? s.substr(i, n) : std::string_view("\xEF\xBF\xBD");
            i += n ? n : 1;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\', out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\u00", out += HEX[c >> 4], out += HEX[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
    out += '"';
}

}  // namespace

bool websocket_close_code_valid(std::uint16_t code) {
    // 1004 is reserved; 1005, 1006 and 1015 stand for "no code", "no
    // close" and "TLS failed" in an API and never travel; 1016-2999 are
    // unassigned; 3000-4999 belong to libraries and applications.
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) ||
           (code >= 3000 && code <= 4999);
}

std::string websocket_frame(WsOpcode opcode, std::string_view payload) {
    std::string f;
    f.reserve(payload.size() + 10);
    f += static_cast<char>(WS_FIN | static_cast<std::uint8_t>(opcode));
    const std::uint64_t n = payload.size();
    // For example, 125 bytes take one length byte; 126 bytes take 126 then 0x00 0x7E; 70000 bytes
    // take 127 then eight bytes, most significant first.
    if (n < WS_LEN_16) {
        f += static_cast<char>(n);
    } else if (n <= 0xFFFF) {
        f += static_cast<char>(WS_LEN_16);
        f += static_cast<char>(n >> 8), f += static_cast<char>(n & 0xFF);
    } else {
        f += static_cast<char>(WS_LEN_64);
        for (int shift = 56; shift >= 0; shift -= 8) f += static_cast<char>((n >> shift) & 0xFF);
    }
    f += payload;
    return f;
}

std::string websocket_hello(std::string_view bbs_utf8, std::string_view token) {
    std::string json = "{\"bbs\":";
    append_json_string(json, bbs_utf8);
    json += ",\"token\":";
    append_json_string(json, token);
    json += '}';
    return websocket_frame(WsOpcode::TEXT, json);
}

std::string WebSocketReader::input(std::string_view bytes) {
    std::string data;
    while (!bytes.empty() && state != State::CLOSED) {
        if (part_ == Part::PAYLOAD) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left_, bytes.size()));
            take_payload(bytes.substr(0, n), data);
            bytes.remove_prefix(n);
            left_ -= n;
            // A frame that failed mid-payload is not ended; the loop stops on CLOSED.
            if (left_ == 0 && state != State::CLOSED) end_frame();
            continue;
        }
        // head_ has room for 14 bytes, the longest header (2 + 8 + 4); by then the header is
        // finished or failed, and head_len_ restarts.
        head_[head_len_++] = static_cast<std::uint8_t>(bytes[0]);
        bytes.remove_prefix(1);
        if (head_len_ == 2 && !check_head()) break;
        // When head_complete refuses a frame as too big, it has already failed the connection, so
        // the loop ends on the state.
        if (head_len_ < 2 || !head_complete()) continue;
        head_len_ = 0;
        // An empty frame, such as a bare close or ping, ends at once without entering PAYLOAD.
        if (left_ == 0) {
            end_frame();
        } else {
            part_ = Part::PAYLOAD;
        }
    }
    return data;
}

// The first two bytes of a frame: what may come next in this connection.
bool WebSocketReader::check_head() {
    const std::uint8_t op = head_[0] & 0x0F;
    const bool fin = (head_[0] & WS_FIN) != 0;
    const std::uint8_t len7 = head_[1] & 0x7F;
    bool ok = (head_[0] & WS_RSV) == 0 && is_known(op) && (head_[1] & WS_MASKED) != 0;
    if (ok && is_control(static_cast<WsOpcode>(op))) {
        // A control frame must be final, and its 7-bit length at most 125, so it never uses an
        // extended length.
        ok = fin && len7 <= WS_MAX_CONTROL;
    } else if (ok) {
        // A continuation needs a message to go on; a new message needs the
        // last one ended.
        ok = (op == 0x0) == in_message_;
    }
    if (!ok) fail(WS_PROTOCOL_ERROR);
    return ok;
}

// Once the whole header is in: the length, the mask and the frame's start.
bool WebSocketReader::head_complete() {
    const std::uint8_t len7 = head_[1] & 0x7F;
    const std::size_t ext = len7 == WS_LEN_16 ? 2 : len7 == WS_LEN_64 ? 8 : 0;
    if (head_len_ < 2 + ext + 4) return false;
    std::uint64_t len = len7;
    if (ext) {
        len = 0;
        for (std::size_t i = 0; i < ext; ++i) len = len << 8 | head_[2 + i];
    }
    std::copy(head_ + 2 + ext, head_ + 6 + ext, mask_);
    opcode_ = static_cast<WsOpcode>(head_[0] & 0x0F);
    fin_ = (head_[0] & WS_FIN) != 0;
    left_ = len;
    mask_at_ = 0;
    // Control frames leave the message state alone, so a ping may come between a message's
    // fragments.
    if (is_control(opcode_)) {
        control_.clear();
        return true;
    }
    if (opcode_ != WsOpcode::CONTINUATION) {
        in_message_ = true;
        text_message_ = opcode_ == WsOpcode::TEXT;
        message_len_ = 0;
        utf8_need_ = 0, utf8_lo_ = 0x80, utf8_hi_ = 0xBF;
    }
    // The subtraction cannot wrap, since message_len_ never passes WS_MAX_MESSAGE. For example,
    // with 60 KiB in, a further 8 KiB frame exceeds the 4 KiB left and fails with 1009.
    if (len > WS_MAX_FRAME || len > WS_MAX_MESSAGE - message_len_) {
        fail(WS_TOO_BIG);
        return false;
    }
    message_len_ += len;
    return true;
}

void WebSocketReader::take_payload(std::string_view chunk, std::string& data) {
    std::string plain(chunk);
    // mask_at_ runs across chunks, so a frame split after 3 bytes resumes with mask_[3].
    for (char& c : plain) c = static_cast<char>(c ^ mask_[mask_at_++ % 4]);
    if (is_control(opcode_)) {
        control_ += plain;
        return;
    }
    // Text is handed on up to its first byte that is not UTF-8, however
    // the message was cut into reads.
    const std::size_t good = text_message_ ? utf8_prefix(plain) : plain.size();
    // In CLOSING the data is still checked but not handed on; before a bad byte, the good ones
    // still go out.
    if (state == State::OPEN) data.append(plain, 0, good);
    if (good < plain.size()) fail(WS_BAD_DATA);
}

std::size_t WebSocketReader::utf8_prefix(std::string_view chunk) {
    for (std::size_t i = 0; i < chunk.size(); ++i)
        if (!utf8_step(utf8_need_, utf8_lo_, utf8_hi_, static_cast<std::uint8_t>(chunk[i]))) return i;
    return chunk.size();
}

void WebSocketReader::end_frame() {
    part_ = Part::HEAD;
    if (is_control(opcode_)) {
        end_control();
        return;
    }
    // A frame without FIN keeps in_message_ set, so check_head asks for a continuation next.
    if (!fin_) return;
    in_message_ = false;
    // A text message that ends inside a character fails with 1007.
    if (text_message_ && utf8_need_ != 0) fail(WS_BAD_DATA);
}

void WebSocketReader::end_control() {
    if (opcode_ == WsOpcode::PING) {
        // Each ping replaces the waiting pong, so only the latest is kept; once the server has
        // sent close, no pong is made.
        if (state == State::OPEN) pong_ = websocket_frame(WsOpcode::PONG, control_);
        return;
    }
    if (opcode_ == WsOpcode::PONG) {
        ++pongs;
        return;
    }
    std::uint16_t code = 0;
    // One byte cannot hold a code; an empty close is allowed and leaves code 0.
    if (control_.size() == 1) return fail(WS_PROTOCOL_ERROR);
    if (control_.size() >= 2) {
        code = static_cast<std::uint16_t>(static_cast<std::uint8_t>(control_[0]) << 8 |
                                          static_cast<std::uint8_t>(control_[1]));
        if (!websocket_close_code_valid(code)) return fail(WS_PROTOCOL_ERROR);
        int need = 0;
        std::uint8_t lo = 0x80, hi = 0xBF;
        for (std::size_t i = 2; i < control_.size(); ++i)
            if (!utf8_step(need, lo, hi, static_cast<std::uint8_t>(control_[i]))) return fail(WS_BAD_DATA);
        if (need != 0) return fail(WS_BAD_DATA);   // the reason's last character cut short
    }
    client_closed = true;
    if (state == State::OPEN) {
        close_code = code;
        // The answer echoes only the code, never the reason. In CLOSING the client's close answers
        // ours, so nothing more is queued.
        close_ = websocket_frame(WsOpcode::CLOSE, control_.substr(0, code ? 2 : 0));
    }
    state = State::CLOSED;
}

void WebSocketReader::fail(std::uint16_t code) {
    if (state == State::CLOSED) return;
    if (state == State::OPEN) {
        const char payload[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        close_ = websocket_frame(WsOpcode::CLOSE, std::string_view(payload, 2));
    }
    pong_.clear();
    close_code = code;
    state = State::CLOSED;
}

void WebSocketReader::close(std::uint16_t code) {
    if (state != State::OPEN) return;
    const char payload[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    close_ = websocket_frame(WsOpcode::CLOSE, std::string_view(payload, 2));
    close_code = code;
    state = State::CLOSING;
}

std::string WebSocketReader::take_output() {
    // The pong goes first so the close frame always comes last. The moved-from pong_ is cleared,
    // since its contents after a move are unspecified.
    std::string out = std::move(pong_);
    out += close_;
    pong_.clear();
    close_.clear();
    return out;
}

}  // namespace host
