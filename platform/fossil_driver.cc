// The emulated FOSSIL driver; see fossil_driver.h.
#include "platform/fossil_driver.h"

#include <algorithm>
#include <string_view>

namespace platform {

namespace {

constexpr std::uint8_t HIGHEST_FUNCTION = 0x1B;
constexpr std::uint8_t REVISION = 5;
constexpr std::uint8_t DRIVER_REVISION = 1;
constexpr std::uint16_t INFO_SIZE = 19;

// AH: 01h data waiting, 20h room in the output buffer, 40h output buffer
// empty. AL: 08h always, 80h carrier detect.
std::uint16_t status(FossilDriver& d) {
    std::uint8_t ah = 0x20 | 0x40;
    std::uint8_t al = 0x08;
    if (line_available(*d.line) > 0) ah |= 0x01;
    if (line_carrier(*d.line)) al |= 0x80;
    return static_cast<std::uint16_t>((ah << 8) | al);
}

void driver_info(FossilDriver& d, RealMemory& memory, Registers& r) {
    memory.write_asciiz(FossilDriver::IDENT_AT, d.ident);
    std::uint8_t info[INFO_SIZE] = {};
    auto word = [&info](int at, std::uint16_t v) {
        info[at] = static_cast<std::uint8_t>(v);
        info[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    std::size_t waiting = std::min<std::size_t>(line_available(*d.line), FossilDriver::BUFFER_SIZE);
    word(0, INFO_SIZE);
    info[2] = REVISION;
    info[3] = DRIVER_REVISION;
    word(4, FossilDriver::IDENT_AT.offset);
    word(6, FossilDriver::IDENT_AT.segment);
    word(8, FossilDriver::BUFFER_SIZE);
    word(10, static_cast<std::uint16_t>(FossilDriver::BUFFER_SIZE - waiting));
    word(12, FossilDriver::BUFFER_SIZE);
    word(14, FossilDriver::BUFFER_SIZE);
    info[16] = 80;
    info[17] = 25;
    info[18] = d.line_setting;
    std::uint16_t n = std::min(r.cx, INFO_SIZE);
    FarPtr to{r.es, r.di};
    for (std::uint16_t i = 0; i < n; ++i) memory.write(to, i, info[i]);
    r.ax = n;
}

}  // namespace

void fossil_driver_call(FossilDriver& d, RealMemory& memory, Registers& r) {
    switch (r.ah()) {
    case 0x00:
        d.line_setting = r.al();
        d.speed_marker = r.bx;
        r.ax = status(d);
        break;
    case 0x01:
        if (line_carrier(*d.line)) {
            char c = static_cast<char>(r.al());
            d.line->write(std::string_view(&c, 1));
        }
        r.ax = status(d);
        break;
    case 0x02: {
        // Called after status showed data; with none there it cannot wait
        // here, so it answers as a time-out.
        int b = d.line->read_byte();
        r.ax = b < 0 ? 0x8000 : static_cast<std::uint16_t>(b);
        break;
    }
    case 0x03: r.ax = status(d); break;
    case 0x04:
        d.initialised = true;
        r.ax = 0x1954;
        r.bx = static_cast<std::uint16_t>((REVISION << 8) | HIGHEST_FUNCTION);
        break;
    case 0x05: d.initialised = false; break;
    case 0x09: break;   // output never waits in a buffer here
    case 0x0A:
        while (d.line->read_byte() >= 0) {}
        break;
    case 0x1B: driver_info(d, memory, r); break;
    default: break;
    }
}

}  // namespace platform
