// The emulated DigiBoard driver; see digi_driver.h.
#include "platform/digi_driver.h"

#include <string_view>

namespace platform {

namespace {

constexpr std::uint8_t REFUSED = 0xFF;
constexpr std::uint8_t TIMEOUT = 0x80;

// AH: 01h data waiting, 20h transmitter has room, 40h transmitter empty.
// AL: 10h CTS, 20h DSR, 80h carrier detect.
std::uint16_t status(DigiDriver& d) {
    // The transmitter always reports room and empty because writes go straight to the line. With
    // data waiting and carrier up, AX is 0x61B0.
    std::uint8_t ah = 0x20 | 0x40;
    std::uint8_t al = 0;
    if (line_available(*d.line) > 0) ah |= 0x01;
    if (line_carrier(*d.line)) al |= 0x10 | 0x20 | 0x80;
    return static_cast<std::uint16_t>((ah << 8) | al);
}

void send(DigiDriver& d, Registers& r) {
    // Without carrier nothing is written, and AH carries only the timeout bit.
    if (!line_carrier(*d.line)) {
        r.set_ah(TIMEOUT);
        return;
    }
    char c = static_cast<char>(r.al());
    d.line->write(std::string_view(&c, 1));
    r.set_ah(static_cast<std::uint8_t>(status(d) >> 8));
}

void receive(DigiDriver& d, Registers& r) {
    int b = d.line->read_byte();
    if (b < 0) {
        // Setting all of AX clears AL as well, so a failed read never leaves a stale byte behind.
        r.ax = TIMEOUT << 8;
        return;
    }
    r.set_al(static_cast<std::uint8_t>(b));
    // Error bits set by a test go out with one byte only and are then cleared.
    r.set_ah(d.receive_errors);
    d.receive_errors = 0;
}

void identify(DigiDriver& d, RealMemory& memory, Registers& r) {
    // AL picks the query: FF returns the name as an ASCIIZ string at ES:BX, 01 the version in AX
    // and BX, 02 the board type in AX; anything else is refused.
    switch (r.al()) {
    case 0xFF:
        memory.write_asciiz(DigiDriver::NAME_AT, d.name);
        r.es = DigiDriver::NAME_AT.segment;
        r.bx = DigiDriver::NAME_AT.offset;
        r.set_ah(0);
        break;
    case 0x01:
        if (d.refuse_version) {
            r.set_ah(REFUSED);
        } else {
            r.ax = d.version_ax;
            r.bx = d.version_bx;
        }
        break;
    case 0x02:
        if (d.refuse_board) r.set_ah(REFUSED);
        else r.ax = d.board_type;
        break;
    default: r.set_ah(REFUSED); break;
    }
}

}  // namespace

void digi_driver_call(DigiDriver& d, RealMemory& memory, Registers& r) {
    switch (r.ah()) {
    case 0x01: send(d, r); break;
    case 0x02: receive(d, r); break;
    case 0x03: r.ax = status(d); break;
    case 0x05: r.set_ah(0); break;
    case 0x06: identify(d, memory, r); break;
    case 0x09: break;   // output never waits in a buffer here
    case 0x0C:
        // The port counts as opened only when the open is not refused.
        d.opened = !d.refuse_open;
        r.set_ah(d.refuse_open ? REFUSED : 0);
        break;
    case 0xF4: break;
    default: break;
    }
}

}  // namespace platform
