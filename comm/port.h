// The six port operations the door console talks to the caller through,
// and the state of the port layer.
//
// PLACEHOLDER until the drivers land: the operations go straight to the
// caller's line. The signatures here are what console/ and session/ use.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/services.h"

namespace comm {

enum PortType : std::uint8_t { PORT_FOSSIL = 0, PORT_INTERNAL = 1, PORT_DIGIBOARD = 3 };

struct PortAddress {
    std::uint16_t base = 0;
    std::uint8_t irq = 0;
};

struct CommState {
    std::uint8_t port_type = PORT_INTERNAL;
    std::uint8_t port = 1;
    std::uint16_t fossil_port = 0;
    std::uint16_t digi_port = 0;
    bool open_ok = false;
    bool external_fossil = false;
    bool bnu_fossil = false;
};

struct Port {
    explicit Port(platform::Services& os_) : os(os_) {}
    platform::Services& os;
    CommState state;
};

// Start-up: the port table and the driver choice.
void port_load_defaults(std::array<PortAddress, 4>& table);
void port_apply_addresses(Port& p, const std::array<PortAddress, 4>& table);
void port_select_internal(Port& p);
void port_select_fossil(Port& p, std::string& text);
void port_select_digiboard(Port& p, std::string& text);
// port_open with comm_port, then port_set_speed with locked_speed when it
// is not 0, else connect_speed.
void port_start(Port& p, std::uint8_t comm_port, std::int32_t connect_speed,
                std::int32_t locked_speed);

void port_open(Port& p, std::uint8_t port_number);
void port_set_speed(Port& p, std::int32_t speed);
void port_send(Port& p, std::uint8_t byte);
std::uint8_t port_receive(Port& p);
bool port_carrier(Port& p);
bool port_ready(Port& p);

}  // namespace comm
