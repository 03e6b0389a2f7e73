// The port layer's driver table: each driver is one row of the six
// operations, defined in its own driver_*.cc.
#pragma once

#include <cstdint>
#include <string>

#include "comm/port.h"

namespace comm {

struct Driver {
    void (*open)(Port& p, std::uint8_t port_number);   // sets open_ok
    void (*set_speed)(Port& p, std::int32_t speed);
    void (*send)(Port& p, std::uint8_t byte);
    std::uint8_t (*receive)(Port& p);
    bool (*carrier)(Port& p);
    bool (*ready)(Port& p);
};

// For the drivers behind the serial interrupt: calls it with `r` and gives
// back the registers it left.
inline platform::Registers serial_int(Port& p, platform::Registers r) {
    platform::pc_int(p.pc, platform::INT_SERIAL, r);
    return r;
}

// A name a driver points to: the bytes up to and including the first zero
// among the first `limit`, or limit + 1 bytes when there is none.
inline std::string read_zero_ended(const platform::RealMemory& mem, platform::FarPtr at,
                                   std::uint16_t limit) {
    std::uint16_t n = static_cast<std::uint16_t>(limit + 1);
    for (std::uint16_t i = 0; i < limit; ++i) {
        if (mem.read(at, i) == 0) {
            n = static_cast<std::uint16_t>(i + 1);
            break;
        }
    }
    std::string text;
    for (std::uint16_t i = 0; i < n; ++i) text.push_back(static_cast<char>(mem.read(at, i)));
    return text;
}

extern const Driver FOSSIL_DRIVER;
extern const Driver INTERNAL_DRIVER;
extern const Driver DIGIBOARD_DRIVER;

}  // namespace comm
