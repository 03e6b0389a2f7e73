// The internal UART driver's row: the port layer's operations on the
// driver of uart.h. A port that could not be opened (outside 1-4, no
// address configured) sends and receives nothing and has no carrier.
#include "comm/drivers.h"

namespace comm {

namespace {

void open_internal(Port& p, std::uint8_t port_number) {
    // The caller's line is on the serial card the port's address names.
    if (port_number >= 1 && port_number <= 4)
        platform::pc_connect_line(p.pc, p.uart.table[port_number - 1].base);
    uart_close_all(p.uart);
    p.state.open_ok = uart_open(p.uart, port_number, RING_SIZE, RING_SIZE);
}

void set_internal_speed(Port& p, std::int32_t speed) {
    uart_set_line(p.uart, p.state.port, speed, 8, 'N', 1);
}

bool internal_carrier(Port& p) {
    return uart_is_open(p.uart, p.state.port) && uart_carrier(p.uart, p.state.port);
}

// Sends only when the modem asserts CTS and the holding register is empty.
void send_internal(Port& p, std::uint8_t byte) {
    if (!uart_is_open(p.uart, p.state.port)) return;
    while (uart_cts_off(p.uart, p.state.port) || uart_tx_busy(p.uart, p.state.port))
        if (!internal_carrier(p)) return;
    uart_write(p.uart, p.state.port, byte);
}

std::uint8_t receive_internal(Port& p) { return uart_read(p.uart, p.state.port); }

bool internal_ready(Port& p) { return uart_input_waiting(p.uart, p.state.port); }

}  // namespace

const Driver INTERNAL_DRIVER = {open_internal, set_internal_speed, send_internal,
                                receive_internal, internal_carrier, internal_ready};

}  // namespace comm
