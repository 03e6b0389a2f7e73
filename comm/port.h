// The port layer: the six operations the door console talks to the caller
// through, the driver chosen once per run behind them (the internal UART
// driver, a FOSSIL or a DigiBoard driver), and the emulated PC they drive.
//
// In a local session none of this is used. In a remote one every port
// number is the caller's line (the process's standard input and output);
// the drivers reach it through the emulated hardware exactly as they would
// reach a modem on a PC.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "comm/uart.h"
#include "platform/pc_machine.h"
#include "platform/services.h"

namespace comm {

enum PortType : std::uint8_t { PORT_FOSSIL = 0, PORT_INTERNAL = 1, PORT_DIGIBOARD = 3 };

constexpr std::uint16_t RING_SIZE = 2048;   // each of the internal driver's rings

struct CommState {
    std::uint8_t port_type = PORT_INTERNAL;
    std::uint8_t port = 1;              // 1-based; the internal driver's port
    std::uint16_t fossil_port = 0;      // port - 1, DX of every FOSSIL call
    std::uint16_t digi_port = 0;        // port - 1, DX of every DigiBoard call
    bool open_ok = false;
    bool external_fossil = false;       // XFOSSIL: open only purges, speed left alone
    bool bnu_fossil = false;            // the FOSSIL's identification names BNU
};

struct Port {
    explicit Port(platform::Services& os_);
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    platform::Services& os;
    platform::PcMachine pc;             // the hardware and resident drivers
    UartDriver uart;                    // the internal driver's tables
    CommState state;
    bool tx_ready = false;              // DigiBoard: room in the transmitter at the last look
};

// Start-up: the port table and the driver choice.
void port_load_defaults(std::array<PortAddress, 4>& table);
// Loads the table into the internal driver; the emulated PC gets a serial
// card at each configured address.
void port_apply_addresses(Port& p, const std::array<PortAddress, 4>& table);
void port_select_internal(Port& p);
// text := the FOSSIL's identification; sets bnu_fossil.
void port_select_fossil(Port& p, std::string& text);
// text := digi_version_text.
void port_select_digiboard(Port& p, std::string& text);
// port_open with comm_port, then port_set_speed with locked_speed when it
// is not 0, else connect_speed.
void port_start(Port& p, std::uint8_t comm_port, std::int32_t connect_speed,
                std::int32_t locked_speed);

// A port that could not be opened is safe to use: it sends nothing,
// receives nothing and reports no carrier.
void port_open(Port& p, std::uint8_t port_number);
void port_set_speed(Port& p, std::int32_t speed);
// Gives up silently when carrier is lost while waiting to send.
void port_send(Port& p, std::uint8_t byte);
// 0 when nothing was waiting.
std::uint8_t port_receive(Port& p);
bool port_carrier(Port& p);
bool port_ready(Port& p);

}  // namespace comm
