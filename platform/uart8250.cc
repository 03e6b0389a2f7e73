// The 8250 register model; see uart8250.h.
#include "platform/uart8250.h"

#include <string_view>

namespace platform {

namespace {

inline std::uint8_t modem_lines(const Uart8250& u) {
    if (u.mcr & MCR_LOOP) {
        // Loopback: the modem inputs read the UART's own outputs.
        std::uint8_t v = 0;
        if (u.mcr & MCR_RTS) v |= MSR_CTS;
        if (u.mcr & MCR_DTR) v |= MSR_DSR;
        if (u.mcr & MCR_OUT1) v |= MSR_RI;
        if (u.mcr & MCR_OUT2) v |= MSR_DCD;
        return v;
    }
    if (u.line && u.line->carrier()) return MSR_CTS | MSR_DSR | MSR_DCD;
    return 0;
}

inline void follow_modem(Uart8250& u) {
    std::uint8_t now = modem_lines(u);
    std::uint8_t changed = (now ^ u.msr) & 0xF0;
    if (!changed) return;
    std::uint8_t deltas = 0;
    if (changed & MSR_CTS) deltas |= MSR_DCTS;
    if (changed & MSR_DSR) deltas |= MSR_DDSR;
    if ((changed & MSR_RI) && !(now & MSR_RI)) deltas |= MSR_TERI;
    if (changed & MSR_DCD) deltas |= MSR_DDCD;
    u.msr = static_cast<std::uint8_t>(now | (u.msr & MSR_DELTAS) | deltas);
}

inline void take_next_byte(Uart8250& u) {
    if ((u.lsr & LSR_DR) || !u.line || (u.mcr & MCR_LOOP)) return;
    if (u.line->available() == 0) return;
    int b = u.line->read_byte();
    if (b < 0) return;
    u.rbr = static_cast<std::uint8_t>(b);
    u.lsr |= LSR_DR;
}

void transmit(Uart8250& u, std::uint8_t byte) {
    if (u.mcr & MCR_LOOP) {
        // Loopback: what is sent comes back in, overrunning an unread byte.
        if (u.lsr & LSR_DR) u.lsr |= LSR_OE;
        u.rbr = byte;
        u.lsr |= LSR_DR;
    } else if (u.line) {
        char c = static_cast<char>(byte);
        u.line->write(std::string_view(&c, 1));
    }
    // As fast as the line: the holding register is empty again at once.
    u.lsr |= LSR_THRE | LSR_TEMT;
    u.thre_pending = true;
}

}  // namespace

void uart_sample_line(Uart8250& u) {
    follow_modem(u);
    take_next_byte(u);
}

std::uint8_t uart_identify(const Uart8250& u) {
    if ((u.ier & IER_LINE) && (u.lsr & LSR_ERRORS)) return 0x06;
    if ((u.ier & IER_DATA) && (u.lsr & LSR_DR)) return 0x04;
    if ((u.ier & IER_THRE) && u.thre_pending) return 0x02;
    if ((u.ier & IER_MODEM) && (u.msr & MSR_DELTAS)) return 0x00;
    return 0x01;
}

std::uint8_t uart_read_register(Uart8250& u, std::uint8_t offset) {
    std::uint8_t v = 0;
    switch (offset & 7) {
    case UART_RBR:
        if (u.lcr & LCR_DLAB) return static_cast<std::uint8_t>(u.divisor);
        v = u.rbr;
        u.lsr &= static_cast<std::uint8_t>(~LSR_DR);
        take_next_byte(u);
        return v;
    case UART_IER:
        if (u.lcr & LCR_DLAB) return static_cast<std::uint8_t>(u.divisor >> 8);
        return u.ier;
    case UART_IIR:
        uart_sample_line(u);
        v = uart_identify(u);
        if (v == 0x02) u.thre_pending = false;
        return u.fifo_enabled ? static_cast<std::uint8_t>(v | 0xC0) : v;
    case UART_LCR: return u.lcr;
    case UART_MCR: return u.mcr;
    case UART_LSR:
        take_next_byte(u);
        v = u.lsr;
        u.lsr &= static_cast<std::uint8_t>(~LSR_ERRORS);
        return v;
    case UART_MSR:
        follow_modem(u);
        v = u.msr;
        u.msr &= static_cast<std::uint8_t>(~MSR_DELTAS);
        return v;
    default: return u.scr;
    }
}

void uart_write_register(Uart8250& u, std::uint8_t offset, std::uint8_t value) {
    switch (offset & 7) {
    case UART_RBR:
        if (u.lcr & LCR_DLAB) {
            u.divisor = static_cast<std::uint16_t>((u.divisor & 0xFF00) | value);
        } else {
            u.thre_pending = false;
            transmit(u, value);
        }
        break;
    case UART_IER:
        if (u.lcr & LCR_DLAB) {
            u.divisor = static_cast<std::uint16_t>((u.divisor & 0x00FF) | (value << 8));
            break;
        }
        // Enabling the transmit interrupt with the holding register empty
        // raises it; disabling it drops what was waiting.
        if ((value & IER_THRE) && !(u.ier & IER_THRE) && (u.lsr & LSR_THRE))
            u.thre_pending = true;
        if (!(value & IER_THRE)) u.thre_pending = false;
        u.ier = value & 0x0F;
        break;
    case UART_IIR: break;   // no FIFO control on an 8250
    case UART_LCR: u.lcr = value; break;
    case UART_MCR:
        u.mcr = value & 0x1F;
        follow_modem(u);
        break;
    case UART_LSR: break;
    case UART_MSR: break;
    default: u.scr = value; break;
    }
}

}  // namespace platform
