// An 8250 UART as the PC sees it at its seven register offsets, with the
// caller's line behind it in place of a modem.
//
// On the emulated line the UART is as fast as the line: a byte written to
// the transmit holding register goes to the line at once and the register
// is empty again. A received byte waits in the line until the receive
// buffer register is free, so the UART never overruns on its own; the
// door's driver sees one byte at a time, each with its interrupt.
#pragma once

#include <cstdint>

#include "platform/line.h"

namespace platform {

// Register offsets from the base address.
enum UartRegister : std::uint8_t {
    UART_RBR = 0,  // receive buffer / transmit holding; divisor low with DLAB
    UART_IER = 1,  // interrupt enable; divisor high with DLAB
    UART_IIR = 2,
    UART_LCR = 3,
    UART_MCR = 4,
    UART_LSR = 5,
    UART_MSR = 6,
    UART_SCR = 7,
};

enum UartBits : std::uint8_t {
    LCR_DLAB = 0x80,
    MCR_DTR = 0x01, MCR_RTS = 0x02, MCR_OUT1 = 0x04, MCR_OUT2 = 0x08, MCR_LOOP = 0x10,
    LSR_DR = 0x01, LSR_OE = 0x02, LSR_ERRORS = 0x1E, LSR_THRE = 0x20, LSR_TEMT = 0x40,
    MSR_DCTS = 0x01, MSR_DDSR = 0x02, MSR_TERI = 0x04, MSR_DDCD = 0x08, MSR_DELTAS = 0x0F,
    MSR_CTS = 0x10, MSR_DSR = 0x20, MSR_RI = 0x40, MSR_DCD = 0x80,
    IER_DATA = 0x01, IER_THRE = 0x02, IER_LINE = 0x04, IER_MODEM = 0x08,
};

struct Uart8250 {
    Line* line = nullptr;           // the caller's line, or nothing attached
    std::uint8_t rbr = 0;
    std::uint8_t ier = 0;
    std::uint8_t lcr = 0;
    std::uint8_t mcr = 0;
    std::uint8_t lsr = LSR_THRE | LSR_TEMT;
    std::uint8_t msr = 0;
    std::uint8_t scr = 0;
    std::uint16_t divisor = 0;
    bool thre_pending = false;      // transmit-empty interrupt waiting to be seen
    // A 16550 whose FIFOs an earlier program left on: IIR carries C0h.
    bool fifo_enabled = false;
};

// The register model is written out here, inline: the bus runs it at
// every port access, usually with a constant register, and a call per
// access would cost more than the access does. What rarely happens (a
// modem line moving, a byte arriving, one leaving for the line) is in
// uart8250.cc.

// The modem lines moved from what MSR shows: takes `now` and notes the
// change in the delta bits.
void uart_modem_moved(Uart8250& u, std::uint8_t now);
// Takes the line's next byte into the receive buffer; the buffer is free.
void uart_receive_next(Uart8250& u);
// Hands a byte back to the receiver in loopback, or to nothing with no
// line attached; uart_write_thr hands it to the line.
void uart_transmit_elsewhere(Uart8250& u, std::uint8_t byte);

inline std::uint8_t uart_modem_lines(const Uart8250& u) {
    if (u.mcr & MCR_LOOP) {
        // Loopback: the modem inputs read the UART's own outputs.
        std::uint8_t v = 0;
        if (u.mcr & MCR_RTS) v |= MSR_CTS;
        if (u.mcr & MCR_DTR) v |= MSR_DSR;
        if (u.mcr & MCR_OUT1) v |= MSR_RI;
        if (u.mcr & MCR_OUT2) v |= MSR_DCD;
        return v;
    }
    if (u.line && line_carrier(*u.line)) return MSR_CTS | MSR_DSR | MSR_DCD;
    return 0;
}

// True when the modem lines moved.
inline bool uart_follow_modem(Uart8250& u) {
    const std::uint8_t now = uart_modem_lines(u);
    if (!((now ^ u.msr) & 0xF0)) return false;
    uart_modem_moved(u, now);
    return true;
}

// True when a byte may have come in (the line had one to give).
inline bool uart_take_next_byte(Uart8250& u) {
    if ((u.lsr & LSR_DR) || !u.line || (u.mcr & MCR_LOOP)) return false;
    if (line_available(*u.line) == 0) return false;
    uart_receive_next(u);
    return true;
}

// What the hardware does on its own between two accesses: the next byte
// comes in from the line when the receive buffer is free, and the modem
// lines follow the carrier. True when either happened: only then can the
// interrupt output have moved.
inline bool uart_sample_line(Uart8250& u) {
    const bool moved = uart_follow_modem(u);
    return uart_take_next_byte(u) || moved;
}

// The interrupt identification the UART would show now.
inline std::uint8_t uart_identify(const Uart8250& u) {
    if ((u.ier & IER_LINE) && (u.lsr & LSR_ERRORS)) return 0x06;
    if ((u.ier & IER_DATA) && (u.lsr & LSR_DR)) return 0x04;
    if ((u.ier & IER_THRE) && u.thre_pending) return 0x02;
    if ((u.ier & IER_MODEM) && (u.msr & MSR_DELTAS)) return 0x00;
    return 0x01;
}

// Each register on its own, as the bus's table of them calls it; what the
// divisor latch bit (DLAB) turns the first two offsets into is there too.
inline std::uint8_t uart_read_rbr(Uart8250& u) {
    if (u.lcr & LCR_DLAB) return static_cast<std::uint8_t>(u.divisor);
    const std::uint8_t v = u.rbr;
    u.lsr &= static_cast<std::uint8_t>(~LSR_DR);
    uart_take_next_byte(u);
    return v;
}
inline std::uint8_t uart_read_ier(Uart8250& u) {
    if (u.lcr & LCR_DLAB) return static_cast<std::uint8_t>(u.divisor >> 8);
    return u.ier;
}
inline std::uint8_t uart_read_iir(Uart8250& u) {
    uart_sample_line(u);
    const std::uint8_t v = uart_identify(u);
    if (v == 0x02) u.thre_pending = false;
    return u.fifo_enabled ? static_cast<std::uint8_t>(v | 0xC0) : v;
}
inline std::uint8_t uart_read_lcr(Uart8250& u) { return u.lcr; }
inline std::uint8_t uart_read_mcr(Uart8250& u) { return u.mcr; }
inline std::uint8_t uart_read_lsr(Uart8250& u) {
    uart_take_next_byte(u);
    const std::uint8_t v = u.lsr;
    u.lsr &= static_cast<std::uint8_t>(~LSR_ERRORS);
    return v;
}
inline std::uint8_t uart_read_msr(Uart8250& u) {
    uart_follow_modem(u);
    const std::uint8_t v = u.msr;
    u.msr &= static_cast<std::uint8_t>(~MSR_DELTAS);
    return v;
}
inline std::uint8_t uart_read_scr(Uart8250& u) { return u.scr; }

inline void uart_write_thr(Uart8250& u, std::uint8_t value) {
    if (u.lcr & LCR_DLAB) {
        u.divisor = static_cast<std::uint16_t>((u.divisor & 0xFF00) | value);
        return;
    }
    if ((u.mcr & MCR_LOOP) || !u.line) return uart_transmit_elsewhere(u, value);
    u.line->put(static_cast<char>(value));
    // As fast as the line: the holding register is empty again at once.
    u.lsr |= LSR_THRE | LSR_TEMT;
    u.thre_pending = true;
}
inline void uart_write_ier(Uart8250& u, std::uint8_t value) {
    if (u.lcr & LCR_DLAB) {
        u.divisor = static_cast<std::uint16_t>((u.divisor & 0x00FF) | (value << 8));
        return;
    }
    // Enabling the transmit interrupt with the holding register empty
    // raises it; disabling it drops what was waiting.
    if ((value & IER_THRE) && !(u.ier & IER_THRE) && (u.lsr & LSR_THRE)) u.thre_pending = true;
    if (!(value & IER_THRE)) u.thre_pending = false;
    u.ier = value & 0x0F;
}
inline void uart_write_lcr(Uart8250& u, std::uint8_t value) { u.lcr = value; }
inline void uart_write_mcr(Uart8250& u, std::uint8_t value) {
    u.mcr = value & 0x1F;
    uart_follow_modem(u);
}
// IIR (no FIFO control on an 8250), LSR and MSR ignore writes.
inline void uart_write_nothing(Uart8250&, std::uint8_t) {}
inline void uart_write_scr(Uart8250& u, std::uint8_t value) { u.scr = value; }

inline std::uint8_t uart_read_register(Uart8250& u, std::uint8_t offset) {
    switch (offset & 7) {
    case UART_RBR: return uart_read_rbr(u);
    case UART_IER: return uart_read_ier(u);
    case UART_IIR: return uart_read_iir(u);
    case UART_LCR: return uart_read_lcr(u);
    case UART_MCR: return uart_read_mcr(u);
    case UART_LSR: return uart_read_lsr(u);
    case UART_MSR: return uart_read_msr(u);
    default: return uart_read_scr(u);
    }
}

inline void uart_write_register(Uart8250& u, std::uint8_t offset, std::uint8_t value) {
    switch (offset & 7) {
    case UART_RBR: return uart_write_thr(u, value);
    case UART_IER: return uart_write_ier(u, value);
    case UART_LCR: return uart_write_lcr(u, value);
    case UART_MCR: return uart_write_mcr(u, value);
    case UART_SCR: return uart_write_scr(u, value);
    default: return uart_write_nothing(u, value);
    }
}

// The UART's interrupt output as the bus sees it: a pending enabled
// interrupt, gated by OUT2. Asked at every access, so it is worked out from
// the register bits at once (each cause is at its IER enable bit).
inline bool uart_interrupt_line(const Uart8250& u) {
    const unsigned causes = (u.lsr & LSR_DR ? unsigned{IER_DATA} : 0u) |
                            (u.thre_pending ? unsigned{IER_THRE} : 0u) |
                            (u.lsr & LSR_ERRORS ? unsigned{IER_LINE} : 0u) |
                            (u.msr & MSR_DELTAS ? unsigned{IER_MODEM} : 0u);
    return (u.mcr & MCR_OUT2) && (causes & u.ier);
}

}  // namespace platform
