// The FOSSIL driver row and the FOSSIL calls; see fossil.h.
#include <optional>

#include "comm/drivers.h"
#include "comm/fossil.h"

namespace comm {

namespace {

// In the BNU form this goes into both BX and CX for speeds of 38401 and up.
constexpr std::uint16_t BNU_MARKER = 0x69DC;
// This is ORed into the speed bits of AL in every set-speed call, in both forms.
constexpr std::uint8_t LINE_8N1 = 0x03;
// Init counts as successful only when AX comes back equal to this value.
constexpr std::uint16_t FOSSIL_SIGNATURE = 0x1954;
// With this limit, at most 62 bytes of the identification are copied.
constexpr std::uint16_t IDENT_LIMIT = 61;     // bytes searched for the ending zero

// A register record for function `ah` on the FOSSIL port; registers not
// named by the call carry nothing.
platform::Registers fossil_call(Port& p, std::uint8_t ah) {
    platform::Registers r;
    r.set_ah(ah);
    r.dx = p.state.fossil_port;
    return r;
}

// The classic speeds, each with a code of its own in both call forms.
struct SpeedCode { std::int32_t speed; std::uint8_t code; };
// Each code fills the top three bits of AL. A speed missing from this list, such as 2000, has no
// classic code.
constexpr SpeedCode CLASSIC_SPEEDS[] = {{300, 0x40},  {600, 0x60},  {1200, 0x80},
                                        {2400, 0xA0}, {4800, 0xC0}, {9600, 0xE0}};

// Only an exact match counts, and there is no nearest speed.
std::optional<std::uint8_t> classic_code(std::int32_t s) {
    for (const SpeedCode& c : CLASSIC_SPEEDS)
        if (c.speed == s) return c.code;
    return std::nullopt;
}

// Standard speed codes: exact classic speeds, then ranges; below 57601
// the comparison is on the low 16 bits as an unsigned number.
std::uint8_t standard_code(std::int32_t s) {
    // These two thresholds compare the full 32-bit speed, so 57601 gives 60h and 76801 gives 80h.
    if (s > 76800) return 0x80;
    if (s > 57600) return 0x60;
    // Truncation to 16 bits: -65236 becomes 300 and so gets the classic code 40h.
    std::uint16_t u = static_cast<std::uint16_t>(s);
    if (const auto code = classic_code(u)) return *code;
    // The 9601 to 19200 range shares code 00h with any unlisted speed such as 110 or 14400.
    if (u >= 9601 && u <= 19200) return 0x00;
    if (u >= 19201 && u <= 38400) return 0x20;
    if (u >= 38401 && u <= 57600) return 0x40;
    return 0x00;
}

// This form compares the full speed with no 16-bit cut, so -65236 matches nothing and gets 00h.
// Speeds above 38400 never reach it from fossil_set_speed_bnu.
std::uint8_t bnu_code(std::int32_t s) {
    if (const auto code = classic_code(s)) return *code;
    if (s >= 19201 && s <= 38400) return 0x20;
    return 0x00;
}

void open_fossil(Port& p, std::uint8_t port_number) {
    p.state.fossil_port = static_cast<std::uint16_t>(port_number - 1);
    // An external FOSSIL is already set up, so open only empties both buffers and counts as opened
    // without an init.
    if (p.state.external_fossil) {
        fossil_purge_output(p);
        fossil_purge_input(p);
        p.state.open_ok = true;
        return;
    }
    // Deinit is sent first, so init always starts from a closed port.
    fossil_deinit(p);
    p.state.open_ok = fossil_init(p);
}

void set_fossil_speed(Port& p, std::int32_t speed) {
    // An external FOSSIL keeps its own speed, so no call is made.
    if (p.state.external_fossil) return;
    if (p.state.bnu_fossil) fossil_set_speed_bnu(p, speed);
    else fossil_set_speed(p, speed);
}

std::uint8_t receive_fossil(Port& p) {
    std::uint8_t b = 0;
    // The success flag is dropped, and a missing byte reads as 0.
    fossil_receive(p, b);
    return b;
}

}  // namespace

void fossil_send(Port& p, std::uint8_t byte) {
    // Send does not wait for room or read the reply.
    platform::Registers r = fossil_call(p, 0x01);
    r.set_al(byte);
    serial_int(p, r);
}

bool fossil_receive(Port& p, std::uint8_t& byte) {
    byte = 0;
    // Function 03h status: AH bit 0 means a byte is waiting. Without it, no function 02h call is
    // made.
    if (!(serial_int(p, fossil_call(p, 0x03)).ah() & 0x01)) return false;
    byte = serial_int(p, fossil_call(p, 0x02)).al();
    return true;
}

// Carrier is AL bit 7 of a status call, made separately from fossil_ready's own status call.
bool fossil_carrier(Port& p) { return serial_int(p, fossil_call(p, 0x03)).al() & 0x80; }

bool fossil_ready(Port& p) { return serial_int(p, fossil_call(p, 0x03)).ah() & 0x01; }

bool fossil_init(Port& p) {
    platform::Registers r = fossil_call(p, 0x04);
    // BX is cleared explicitly for the init call.
    r.bx = 0;
    return serial_int(p, r).ax == FOSSIL_SIGNATURE;
}

void fossil_deinit(Port& p) { serial_int(p, fossil_call(p, 0x05)); }
void fossil_purge_output(Port& p) { serial_int(p, fossil_call(p, 0x09)); }
void fossil_purge_input(Port& p) { serial_int(p, fossil_call(p, 0x0A)); }

void fossil_set_speed(Port& p, std::int32_t speed) {
    platform::Registers r = fossil_call(p, 0x00);
    // For example, 2400 gives A0h | 03h = A3h.
    r.set_al(LINE_8N1 | standard_code(speed));
    serial_int(p, r);
}

void fossil_set_speed_bnu(Port& p, std::int32_t speed) {
    platform::Registers r = fossil_call(p, 0x00);
    // For example, 57601 and up gives 83h, 38401 to 57600 gives 63h, and lower speeds use
    // bnu_code.
    if (speed > 57600) {
        r.set_al(LINE_8N1 | 0x80);
    } else if (speed >= 38401) {
        r.set_al(LINE_8N1 | 0x60);
    } else {
        r.set_al(LINE_8N1 | bnu_code(speed));
    }
    // The marker threshold is 38401, so 38401 itself gets AL 63h together with the marker.
    if (speed >= 38401) r.bx = r.cx = BNU_MARKER;
    serial_int(p, r);
}

FossilInfo fossil_info(Port& p) {
    platform::Registers r = fossil_call(p, 0x1B);
    // CX gives the driver the buffer size, and ES:DI points at the buffer it fills.
    r.cx = FOSSIL_INFO_SIZE;
    r.es = FOSSIL_INFO_BUFFER.segment;
    r.di = FOSSIL_INFO_BUFFER.offset;
    serial_int(p, r);
    const platform::RealMemory& mem = p.pc.cpu.memory;
    // The identification's far pointer sits in the structure as offset at byte 4 and segment at
    // byte 6.
    platform::FarPtr ident{mem.read_word(FOSSIL_INFO_BUFFER, 6), mem.read_word(FOSSIL_INFO_BUFFER, 4)};
    FossilInfo info;
    info.text = read_zero_ended(mem, ident, IDENT_LIMIT);
    // The four words from byte 8 on are the input size and free space, then the output size and
    // free space.
    info.in_size = mem.read_word(FOSSIL_INFO_BUFFER, 8);
    info.in_free = mem.read_word(FOSSIL_INFO_BUFFER, 10);
    info.out_size = mem.read_word(FOSSIL_INFO_BUFFER, 12);
    info.out_free = mem.read_word(FOSSIL_INFO_BUFFER, 14);
    return info;
}

// The entries are in the Driver field order: open, speed, send, receive, carrier, ready.
const Driver FOSSIL_DRIVER = {open_fossil, set_fossil_speed, fossil_send, receive_fossil,
                              fossil_carrier, fossil_ready};

}  // namespace comm
