// PLACEHOLDER dispatch: straight to the caller's line; see port.h.
#include "comm/port.h"

namespace comm {

void port_load_defaults(std::array<PortAddress, 4>& table) {
    table = {{{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}}};
}

void port_apply_addresses(Port&, const std::array<PortAddress, 4>&) {}

void port_select_internal(Port& p) { p.state.port_type = PORT_INTERNAL; }

void port_select_fossil(Port& p, std::string& text) {
    p.state.port_type = PORT_FOSSIL;
    text.clear();
}

void port_select_digiboard(Port& p, std::string& text) {
    p.state.port_type = PORT_DIGIBOARD;
    text.clear();
}

void port_start(Port& p, std::uint8_t comm_port, std::int32_t connect_speed,
                std::int32_t locked_speed) {
    port_open(p, comm_port);
    port_set_speed(p, locked_speed != 0 ? locked_speed : connect_speed);
}

void port_open(Port& p, std::uint8_t port_number) {
    p.state.port = port_number;
    p.state.open_ok = true;
}

void port_set_speed(Port&, std::int32_t) {}

void port_send(Port& p, std::uint8_t byte) {
    if (!p.os.line.carrier()) return;
    char c = static_cast<char>(byte);
    p.os.line.write(std::string_view(&c, 1));
}

std::uint8_t port_receive(Port& p) {
    int b = p.os.line.read_byte();
    return b < 0 ? 0 : static_cast<std::uint8_t>(b);
}

bool port_carrier(Port& p) { return p.os.line.carrier(); }

bool port_ready(Port& p) { return p.os.line.available() > 0; }

}  // namespace comm
