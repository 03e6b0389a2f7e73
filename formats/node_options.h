// NODE<n>.DAT, the host's node configuration: what the door takes from it.
// The host writes the file; the door reads it at the start of a session.
#pragma once

#include <array>
#include <cstdint>

namespace formats {

// A serial port's base I/O address and IRQ (a PORTn line).
struct PortAddress {
    std::uint16_t base = 0;
    std::uint8_t irq = 0;
    bool operator==(const PortAddress&) const = default;
};

struct NodeOptions {
    bool status_line_on = true;
    bool use_fossil = false;
    bool use_digiboard = false;
    bool no_reset = false;
    bool no_direct_video = false;
    std::array<PortAddress, 4> port_table{};
};

}  // namespace formats
