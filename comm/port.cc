// PLACEHOLDER dispatch: straight to the caller's line; see port.h.
#include "comm/port.h"

namespace comm {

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
