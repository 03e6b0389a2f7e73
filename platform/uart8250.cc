// The 8250 register model's rare events; see uart8250.h.
#include "platform/uart8250.h"

namespace platform {

void uart_modem_moved(Uart8250& u, std::uint8_t now) {
    const std::uint8_t changed = (now ^ u.msr) & 0xF0;
    std::uint8_t deltas = 0;
    if (changed & MSR_CTS) deltas |= MSR_DCTS;
    if (changed & MSR_DSR) deltas |= MSR_DDSR;
    if ((changed & MSR_RI) && !(now & MSR_RI)) deltas |= MSR_TERI;
    if (changed & MSR_DCD) deltas |= MSR_DDCD;
    u.msr = static_cast<std::uint8_t>(now | (u.msr & MSR_DELTAS) | deltas);
}

void uart_receive_next(Uart8250& u) {
    const int b = u.line->read_byte();
    if (b < 0) return;
    u.rbr = static_cast<std::uint8_t>(b);
    u.lsr |= LSR_DR;
}

void uart_transmit_elsewhere(Uart8250& u, std::uint8_t byte) {
    if (u.mcr & MCR_LOOP) {
        // Loopback: what is sent comes back in, overrunning an unread byte.
        if (u.lsr & LSR_DR) u.lsr |= LSR_OE;
        u.rbr = byte;
        u.lsr |= LSR_DR;
    }
    u.lsr |= LSR_THRE | LSR_TEMT;
    u.thre_pending = true;
}

}  // namespace platform
