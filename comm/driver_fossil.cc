// The FOSSIL driver row and the FOSSIL calls; see fossil.h.
#include "comm/drivers.h"
#include "comm/fossil.h"

namespace comm {

namespace {

constexpr std::uint16_t BNU_MARKER = 0x69DC;
constexpr std::uint8_t LINE_8N1 = 0x03;
constexpr std::uint16_t FOSSIL_SIGNATURE = 0x1954;
constexpr std::uint16_t IDENT_LIMIT = 61;     // bytes searched for the ending zero

// A register record for function `ah` on the FOSSIL port; registers not
// named by the call carry nothing.
platform::Registers call(Port& p, std::uint8_t ah) {
    platform::Registers r;
    r.set_ah(ah);
    r.dx = p.state.fossil_port;
    return r;
}

platform::Registers fossil_int(Port& p, platform::Registers r) {
    platform::pc_int(p.pc, platform::INT_SERIAL, r);
    return r;
}

// Standard speed codes: exact classic speeds, then ranges; below 57601
// the comparison is on the low 16 bits as an unsigned number.
std::uint8_t standard_code(std::int32_t s) {
    if (s > 76800) return 0x80;
    if (s > 57600) return 0x60;
    std::uint16_t u = static_cast<std::uint16_t>(s);
    switch (u) {
    case 300: return 0x40;
    case 600: return 0x60;
    case 1200: return 0x80;
    case 2400: return 0xA0;
    case 4800: return 0xC0;
    case 9600: return 0xE0;
    default: break;
    }
    if (u >= 9601 && u <= 19200) return 0x00;
    if (u >= 19201 && u <= 38400) return 0x20;
    if (u >= 38401 && u <= 57600) return 0x40;
    return 0x00;
}

std::uint8_t bnu_code(std::int32_t s) {
    switch (s) {
    case 300: return 0x40;
    case 600: return 0x60;
    case 1200: return 0x80;
    case 2400: return 0xA0;
    case 4800: return 0xC0;
    case 9600: return 0xE0;
    default: break;
    }
    if (s >= 19201 && s <= 38400) return 0x20;
    return 0x00;
}

void open_fossil(Port& p, std::uint8_t port_number) {
    p.state.fossil_port = static_cast<std::uint16_t>(port_number - 1);
    if (p.state.external_fossil) {
        fossil_purge_output(p);
        fossil_purge_input(p);
        p.state.open_ok = true;
        return;
    }
    fossil_deinit(p);
    p.state.open_ok = fossil_init(p);
}

void set_fossil_speed(Port& p, std::int32_t speed) {
    if (p.state.external_fossil) return;
    if (p.state.bnu_fossil) fossil_set_speed_bnu(p, speed);
    else fossil_set_speed(p, speed);
}

std::uint8_t receive_fossil(Port& p) {
    std::uint8_t b = 0;
    fossil_receive(p, b);
    return b;
}

}  // namespace

void fossil_send(Port& p, std::uint8_t byte) {
    platform::Registers r = call(p, 0x01);
    r.set_al(byte);
    fossil_int(p, r);
}

bool fossil_receive(Port& p, std::uint8_t& byte) {
    byte = 0;
    if (!(fossil_int(p, call(p, 0x03)).ah() & 0x01)) return false;
    byte = fossil_int(p, call(p, 0x02)).al();
    return true;
}

bool fossil_carrier(Port& p) { return fossil_int(p, call(p, 0x03)).al() & 0x80; }

bool fossil_ready(Port& p) { return fossil_int(p, call(p, 0x03)).ah() & 0x01; }

bool fossil_init(Port& p) {
    platform::Registers r = call(p, 0x04);
    r.bx = 0;
    return fossil_int(p, r).ax == FOSSIL_SIGNATURE;
}

void fossil_deinit(Port& p) { fossil_int(p, call(p, 0x05)); }
void fossil_purge_output(Port& p) { fossil_int(p, call(p, 0x09)); }
void fossil_purge_input(Port& p) { fossil_int(p, call(p, 0x0A)); }

void fossil_set_speed(Port& p, std::int32_t speed) {
    platform::Registers r = call(p, 0x00);
    r.set_al(LINE_8N1 | standard_code(speed));
    fossil_int(p, r);
}

void fossil_set_speed_bnu(Port& p, std::int32_t speed) {
    platform::Registers r = call(p, 0x00);
    if (speed > 57600) {
        r.set_al(LINE_8N1 | 0x80);
    } else if (speed >= 38401) {
        r.set_al(LINE_8N1 | 0x60);
    } else {
        r.set_al(LINE_8N1 | bnu_code(speed));
    }
    if (speed >= 38401) r.bx = r.cx = BNU_MARKER;
    fossil_int(p, r);
}

FossilInfo fossil_info(Port& p) {
    platform::Registers r = call(p, 0x1B);
    r.cx = FOSSIL_INFO_SIZE;
    r.es = FOSSIL_INFO_BUFFER.segment;
    r.di = FOSSIL_INFO_BUFFER.offset;
    fossil_int(p, r);
    const platform::RealMemory& mem = p.pc.cpu.memory;
    platform::FarPtr ident{mem.read_word(FOSSIL_INFO_BUFFER, 6), mem.read_word(FOSSIL_INFO_BUFFER, 4)};
    FossilInfo info;
    std::uint16_t n = IDENT_LIMIT + 1;
    for (std::uint16_t i = 0; i < IDENT_LIMIT; ++i) {
        if (mem.read(ident, i) == 0) {
            n = static_cast<std::uint16_t>(i + 1);
            break;
        }
    }
    for (std::uint16_t i = 0; i < n; ++i) info.text.push_back(static_cast<char>(mem.read(ident, i)));
    info.in_size = mem.read_word(FOSSIL_INFO_BUFFER, 8);
    info.in_free = mem.read_word(FOSSIL_INFO_BUFFER, 10);
    info.out_size = mem.read_word(FOSSIL_INFO_BUFFER, 12);
    info.out_free = mem.read_word(FOSSIL_INFO_BUFFER, 14);
    return info;
}

const Driver FOSSIL_DRIVER = {open_fossil, set_fossil_speed, fossil_send, receive_fossil,
                              fossil_carrier, fossil_ready};

}  // namespace comm
