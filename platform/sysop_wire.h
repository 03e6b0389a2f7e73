// The messages between a door and glombery-sysop, the sysop's console for
// live nodes: one format for both programs.
//
// Every message is a frame: a 12-byte header, then its payload.
//   bytes 0-3   "GLSY"
//   bytes 4-5   protocol version (little-endian)
//   bytes 6-7   message type (little-endian)
//   bytes 8-11  payload length (little-endian), at most MAX_PAYLOAD
// The header's layout never changes between versions, so either side can
// tell a peer of another version by its first frame and say so, instead of
// misreading it. A stream that breaks the framing is not read further.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text_screen.h"

namespace platform {

inline constexpr std::uint16_t SYSOP_WIRE_VERSION = 1;
inline constexpr std::size_t SYSOP_HEADER_SIZE = 12;
inline constexpr std::size_t SYSOP_MAX_PAYLOAD = 8192;

enum class SysopType : std::uint16_t {
    HELLO = 1,      // console -> door: what it wants (SysopPurpose)
    STATUS = 2,     // door -> console: the node's line of the listing
    ATTACHED = 3,   // door -> console: attached; screens follow
    SCREEN = 4,     // door -> console: the whole local console
    KEYS = 5,       // console -> door: keystrokes as the PC BIOS gives them
    DETACH = 6,     // console -> door: the sysop leaves; the call goes on
    BYE = 7,        // door -> console: the connection ends (SysopBye and a text)
};

enum class SysopPurpose : std::uint8_t { LIST = 1, ATTACH = 2 };

// Why the door ends a connection.
enum class SysopBye : std::uint8_t {
    ENDED = 1,      // the door's program has ended
    BUSY = 2,       // another sysop is attached to the node
    REFUSED = 3,    // the peer is not the door's user (or root)
    VERSION = 4,    // the peer speaks another version
    BROKEN = 5,     // the peer broke the framing or sent something out of turn
};

struct SysopMessage {
    std::uint16_t version = SYSOP_WIRE_VERSION;
    SysopType type = SysopType::HELLO;
    std::string payload;
};

// One frame, ready to send (this side's version).
std::string sysop_frame(SysopType type, std::string_view payload = {});

enum class SysopTake {
    NONE,           // no whole frame yet
    MESSAGE,        // one taken off the front of the buffer
    BROKEN,         // not a frame: bad magic or a length over the limit
};
// Takes the first whole frame off `buffer` (bytes as they arrived). A frame
// of another version is still taken whole when its length is in bounds;
// the reader compares message.version with SYSOP_WIRE_VERSION.
SysopTake sysop_take(std::string& buffer, SysopMessage& message);

// Payloads.
struct SysopStatus {
    std::uint8_t node = 0;
    bool local = false;
    bool attached = false;
    std::int16_t minutes_left = 0;
    std::string caller;             // the caller's name as the status row shows it
};
std::string encode_status(const SysopStatus& s);
bool decode_status(std::string_view payload, SysopStatus& s);

// The screen: cursor x, y (1-based), cursor visible, the bell count
// (32 bits), then each cell's character and attribute, row by row.
std::string encode_screen(const TextScreen& screen);
bool decode_screen(std::string_view payload, TextScreen& screen);

// BYE: the reason, then a text for the sysop.
std::string encode_bye(SysopBye reason, std::string_view text);
bool decode_bye(std::string_view payload, SysopBye& reason, std::string& text);

// The same screen as far as a sysop can see (cells, cursor, bells).
bool same_view(const TextScreen& a, const TextScreen& b);

}  // namespace platform
