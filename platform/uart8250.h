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

std::uint8_t uart_read_register(Uart8250& u, std::uint8_t offset);
void uart_write_register(Uart8250& u, std::uint8_t offset, std::uint8_t value);
// What the hardware does on its own between two accesses: the next byte
// comes in from the line when the receive buffer is free, and the modem
// lines follow the carrier.
void uart_sample_line(Uart8250& u);
// The interrupt identification the UART would show now.
std::uint8_t uart_identify(const Uart8250& u);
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
