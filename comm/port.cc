// The port dispatch: one driver row per run, chosen at start-up.
#include "comm/port.h"

#include "comm/digiboard.h"
#include "comm/drivers.h"
#include "comm/fossil.h"
#include "platform/text.h"

namespace comm {

namespace {

constexpr std::array<PortAddress, 4> DEFAULT_TABLE = {{{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}}};

const Driver& driver_of(const Port& p) {
    switch (p.state.port_type) {
    case PORT_FOSSIL: return FOSSIL_DRIVER;
    case PORT_DIGIBOARD: return DIGIBOARD_DRIVER;
    default: return INTERNAL_DRIVER;
    }
}

}  // namespace

Port::Port(platform::Services& os_) : os(os_), pc(os_.line), uart(pc) {
    uart_init(uart);
    state = CommState{};
}

void port_load_defaults(std::array<PortAddress, 4>& table) { table = DEFAULT_TABLE; }

void port_apply_addresses(Port& p, const std::array<PortAddress, 4>& table) {
    p.uart.table = table;
    for (const PortAddress& a : table) platform::pc_fit_serial(p.pc, a.base, a.irq);
}

void port_select_internal(Port& p) { p.state.port_type = PORT_INTERNAL; }

void port_select_fossil(Port& p, std::string& text) {
    platform::pc_load_fossil(p.pc);
    p.state.port_type = PORT_FOSSIL;
    text = fossil_info(p).text;
    if (platform::upper_text(text).find("BNU") != std::string::npos) p.state.bnu_fossil = true;
}

void port_select_digiboard(Port& p, std::string& text) {
    platform::pc_load_digiboard(p.pc);
    p.state.port_type = PORT_DIGIBOARD;
    text = digi_version_text(p);
}

void port_start(Port& p, std::uint8_t comm_port, std::int32_t connect_speed,
                std::int32_t locked_speed) {
    port_open(p, comm_port);
    port_set_speed(p, locked_speed != 0 ? locked_speed : connect_speed);
}

void port_open(Port& p, std::uint8_t port_number) {
    p.state.port = port_number;
    driver_of(p).open(p, port_number);
}

void port_set_speed(Port& p, std::int32_t speed) { driver_of(p).set_speed(p, speed); }

// The hardware catches up with the line before each operation, so bytes
// the waiter brought in are seen and a lost carrier is noticed.
void port_send(Port& p, std::uint8_t byte) {
    platform::pc_service(p.pc);
    driver_of(p).send(p, byte);
}

std::uint8_t port_receive(Port& p) {
    platform::pc_service(p.pc);
    return driver_of(p).receive(p);
}

bool port_carrier(Port& p) {
    platform::pc_service(p.pc);
    const bool card = driver_of(p).carrier(p);
    // The caller's line itself has the last word: once it has ended, no
    // emulated card (one at an address nothing answers, say) can say the
    // caller is still there.
    return card && platform::line_carrier(p.os.line);
}

bool port_ready(Port& p) {
    platform::pc_service(p.pc);
    return driver_of(p).ready(p);
}

}  // namespace comm
