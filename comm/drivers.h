// The port layer's driver table: each driver is one row of the six
// operations, defined in its own driver_*.cc.
#pragma once

#include <cstdint>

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

extern const Driver FOSSIL_DRIVER;
extern const Driver INTERNAL_DRIVER;
extern const Driver DIGIBOARD_DRIVER;

}  // namespace comm
