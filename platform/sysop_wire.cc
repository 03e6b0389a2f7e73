// The sysop console's frames and payloads; see sysop_wire.h.
#include "platform/sysop_wire.h"

#include <cstring>

namespace platform {

namespace {

constexpr char MAGIC[4] = {'G', 'L', 'S', 'Y'};
// Cursor x, cursor y and the visible flag take a byte each and the bell count four: seven bytes
// before the cells.
constexpr std::size_t SCREEN_HEAD = 7;
constexpr std::size_t SCREEN_SIZE = SCREEN_HEAD + 2 * TextScreen::COLS * TextScreen::ROWS;

void put16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Little-endian read of `bytes` bytes from `at`, with the highest byte shifted in first: 01 20 00
// 00 gives 2001h. Callers must already have checked that at + bytes lies within s.
std::uint32_t get(std::string_view s, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

}  // namespace

std::string sysop_frame(SysopType type, std::string_view payload) {
    // Magic, version, type and length make 4 + 2 + 2 + 4 = 12 bytes, SYSOP_HEADER_SIZE, which
    // sysop_take reads back at offsets 4, 6 and 8.
    std::string out(MAGIC, sizeof MAGIC);
    put16(out, SYSOP_WIRE_VERSION);
    put16(out, static_cast<std::uint16_t>(type));
    put32(out, static_cast<std::uint32_t>(payload.size()));
    out.append(payload);
    return out;
}

SysopTake sysop_take(std::string& buffer, SysopMessage& message) {
    // A wrong first byte is wrong at once; no need to wait for the rest.
    std::size_t known = buffer.size() < sizeof MAGIC ? buffer.size() : sizeof MAGIC;
    if (std::memcmp(buffer.data(), MAGIC, known) != 0) return SysopTake::BROKEN;
    if (buffer.size() < SYSOP_HEADER_SIZE) return SysopTake::NONE;
    std::uint32_t length = get(buffer, 8, 4);
    // The length is checked before the payload is awaited, so a stream that announces too much is
    // refused at once instead of being buffered.
    if (length > SYSOP_MAX_PAYLOAD) return SysopTake::BROKEN;
    if (buffer.size() < SYSOP_HEADER_SIZE + length) return SysopTake::NONE;
    message.version = static_cast<std::uint16_t>(get(buffer, 4, 2));
    message.type = static_cast<SysopType>(get(buffer, 6, 2));
    message.payload = buffer.substr(SYSOP_HEADER_SIZE, length);
    // Only this frame is removed; the bytes of the next one stay at the front for the following
    // call.
    buffer.erase(0, SYSOP_HEADER_SIZE + length);
    return SysopTake::MESSAGE;
}

std::string encode_status(const SysopStatus& s) {
    std::string out;
    out.push_back(static_cast<char>(s.node));
    out.push_back(s.local ? 1 : 0);
    out.push_back(s.attached ? 1 : 0);
    // Negative minutes go as 16-bit two's complement: -3 is sent as FD FF, and decode_status casts
    // it back to -3.
    put16(out, static_cast<std::uint16_t>(s.minutes_left));
    // The name is cut to 255 bytes, so the payload is 5 to 260 bytes, the range decode_status
    // accepts.
    out.append(s.caller.substr(0, 255));
    return out;
}

bool decode_status(std::string_view payload, SysopStatus& s) {
    if (payload.size() < 5 || payload.size() > 5 + 255) return false;
    s.node = static_cast<std::uint8_t>(payload[0]);
    s.local = payload[1] != 0;
    s.attached = payload[2] != 0;
    s.minutes_left = static_cast<std::int16_t>(get(payload, 3, 2));
    s.caller = std::string(payload.substr(5));
    return true;
}

std::string encode_screen(const TextScreen& screen) {
    std::string out;
    out.reserve(SCREEN_SIZE);
    out.push_back(static_cast<char>(screen.cursor_x));
    out.push_back(static_cast<char>(screen.cursor_y));
    out.push_back(screen.cursor_visible ? 1 : 0);
    put32(out, screen.bells);
    for (const Cell& c : screen.cells) {
        out.push_back(static_cast<char>(c.ch));
        out.push_back(static_cast<char>(c.attr));
    }
    return out;
}

bool decode_screen(std::string_view payload, TextScreen& screen) {
    if (payload.size() != SCREEN_SIZE) return false;
    int x = static_cast<std::uint8_t>(payload[0]);
    int y = static_cast<std::uint8_t>(payload[1]);
    // Size and cursor are both checked before anything is written, so a refused payload leaves
    // screen as it was.
    if (x < 1 || x > TextScreen::COLS || y < 1 || y > TextScreen::ROWS) return false;
    screen.cursor_x = x;
    screen.cursor_y = y;
    screen.cursor_visible = payload[2] != 0;
    screen.bells = get(payload, 3, 4);
    for (std::size_t i = 0; i < screen.cells.size(); ++i) {
        screen.cells[i].ch = static_cast<std::uint8_t>(payload[SCREEN_HEAD + 2 * i]);
        screen.cells[i].attr = static_cast<std::uint8_t>(payload[SCREEN_HEAD + 2 * i + 1]);
    }
    return true;
}

std::string encode_bye(SysopBye reason, std::string_view text) {
    std::string out(1, static_cast<char>(reason));
    // One byte of reason plus at most SYSOP_MAX_PAYLOAD - 1 bytes of text keeps the payload within
    // the limit.
    out.append(text.substr(0, SYSOP_MAX_PAYLOAD - 1));
    return out;
}

bool decode_bye(std::string_view payload, SysopBye& reason, std::string& text) {
    if (payload.empty()) return false;
    reason = static_cast<SysopBye>(static_cast<std::uint8_t>(payload[0]));
    text = std::string(payload.substr(1));
    return true;
}

bool same_view(const TextScreen& a, const TextScreen& b) {
    // Compares exactly the fields encode_screen carries, so sysop_present sends a frame only when
    // the watcher would see a change.
    return a.cursor_x == b.cursor_x && a.cursor_y == b.cursor_y &&
           a.cursor_visible == b.cursor_visible && a.bells == b.bells && a.cells == b.cells;
}

}  // namespace platform
