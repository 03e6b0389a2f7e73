// The emulated PC under the door's serial drivers: port I/O with 8250
// UARTs and the 8259 pair on it, the processor's vectors and interrupt
// flag, and the resident FOSSIL and DigiBoard drivers, all on the caller's
// line.
//
// Nothing here runs on its own. The hardware acts when it is touched: at
// every port access, whenever interrupts are enabled, and at pc_service,
// which the port layer calls before each of its operations so that what the
// waiter brought into the line reaches the devices. An interrupt is
// delivered to the vector's code as soon as a controller has one to give and
// the processor's interrupt flag is set. Everything is deterministic, and a
// port access costs no system call. The controllers' input lines are set
// again only when a device's output can have changed: after an access to
// that device, a controller or its line.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/digi_driver.h"
#include "platform/fossil_driver.h"
#include "platform/line.h"
#include "platform/pic8259.h"
#include "platform/soft_int.h"
#include "platform/uart8250.h"

namespace platform {

constexpr std::uint16_t PIC_MASTER = 0x20;   // command; mask at +1
constexpr std::uint16_t PIC_SLAVE = 0xA0;
constexpr std::uint8_t INT_SERIAL = 0x14;

// A serial card: a UART at a base address wired to an IRQ.
struct SerialCard {
    std::uint16_t base = 0;
    std::uint8_t irq = 0;
    Uart8250 uart;
    bool line_up = false;           // the UART's interrupt output when lines were last set
};

struct IoAccess {
    std::uint16_t port = 0;
    std::uint8_t value = 0;
    bool write = false;
    bool operator==(const IoAccess&) const = default;
};

struct PcMachine {
    explicit PcMachine(Line& line_);
    PcMachine(const PcMachine&) = delete;
    PcMachine& operator=(const PcMachine&) = delete;

    Line& line;
    Cpu cpu;
    Pic8259 master;
    Pic8259 slave;
    std::vector<SerialCard> serial;
    FossilDriver fossil;
    DigiDriver digi;
    bool log_io = false;                // tests: keep every port access
    std::vector<IoAccess> io_log;
    bool delivering = false;
    // The cards' interrupt outputs as the controllers were last given them:
    // how many cards hold each IRQ up, and the sixteen lines' levels.
    std::array<std::uint8_t, 16> raised{};
    std::uint16_t levels = 0;
    bool lines_stale = true;            // a card was fitted or rewired since
    // The card the last access went to, kept for the next one: an access
    // to its registers needs no search. Only a card that answers all of
    // its eight ports (none of them a controller's or an earlier card's,
    // none past FFFFh) is kept, and none while the lines are stale. hot_base is its base,
    // or NO_HOT_CARD, which no port reaches.
    static constexpr std::uint32_t NO_HOT_CARD = 0x10000;
    SerialCard* hot = nullptr;
    std::uint32_t hot_base = NO_HOT_CARD;
};

// The bus's side road, out of line (pc_in and pc_out below are the way
// in): an access to a controller, to a card other than the last one or to
// nothing, or one that is logged.
std::uint8_t pc_in_search(PcMachine& m, std::uint16_t port);
void pc_out_search(PcMachine& m, std::uint16_t port, std::uint8_t value);

// The way to the last card's registers, written out here so that a
// driver's access compiles into straight code. After each access the
// controllers follow the card's interrupt output where the access can have
// moved it, and an interrupt goes in if the processor lets it. The short
// way is never taken while lines are stale (see PcMachine::hot).
namespace bus {

// Out of line: a delivery, and a card's output moving anywhere but on one
// of the master's own lines (or with lines stale).
void deliver(PcMachine& m);
void card_moved_elsewhere(PcMachine& m, SerialCard& c);

// Takes the card's interrupt output as `up`.
inline void raise_line(PcMachine& m, SerialCard& c, bool up) {
    c.line_up = up;
    if (c.irq >= 16) return;
    m.raised[c.irq] = static_cast<std::uint8_t>(m.raised[c.irq] + (up ? 1 : -1));
    const auto bit = static_cast<std::uint16_t>(1u << c.irq);
    m.levels = static_cast<std::uint16_t>(m.raised[c.irq] ? m.levels | bit : m.levels & ~bit);
}

// The card's output moved: a master line (other than the cascade) is set
// here, the slave and the cascade are then as they were.
inline void card_moved(PcMachine& m, SerialCard& c) {
    if (m.lines_stale || c.irq >= 8 || c.irq == 2) return card_moved_elsewhere(m, c);
    raise_line(m, c, !c.line_up);
    const auto bit = static_cast<std::uint8_t>(1u << c.irq);
    pic_set_lines(m.master, static_cast<std::uint8_t>(m.levels), bit);
}

// A waiting interrupt is delivered once the processor lets it in.
inline void let_interrupts_in(PcMachine& m) {
    if (m.cpu.interrupts_enabled && pic_requesting(m.master)) deliver(m);
}

// The controller follows the card's interrupt output.
inline void follow_card(PcMachine& m, SerialCard& c) {
    if (uart_interrupt_line(c.uart) != c.line_up || m.lines_stale) card_moved(m, c);
}

inline void after_card_access(PcMachine& m, SerialCard& c) {
    follow_card(m, c);
    let_interrupts_in(m);
}

// Register OFFSET read: LCR, MCR, SCR and IER cannot move the output. IIR:
// with nothing to identify no enabled cause is pending now, nor was one
// before (a read only adds what the line brought): the output was low and
// stays so. LSR: only a byte coming in or line errors cleared move it.
// MSR: what it shows holds every modem status change there was, before
// the look and after; without one the output is as it was.
template <unsigned OFFSET>
inline std::uint8_t read_card(PcMachine& m, SerialCard& c) {
    Uart8250& u = c.uart;
    if constexpr (OFFSET == UART_IER) {
        return uart_read_ier(u);
    } else if constexpr (OFFSET == UART_LCR) {
        return uart_read_lcr(u);
    } else if constexpr (OFFSET == UART_MCR) {
        return uart_read_mcr(u);
    } else if constexpr (OFFSET == UART_SCR) {
        return uart_read_scr(u);
    } else {
        std::uint8_t v = 0;
        if constexpr (OFFSET == UART_RBR) {
            v = uart_read_rbr(u);
            follow_card(m, c);
        } else if constexpr (OFFSET == UART_IIR) {
            v = uart_read_iir(u);
            if ((v & 0x0F) != 0x01) follow_card(m, c);
        } else if constexpr (OFFSET == UART_LSR) {
            const std::uint8_t had_data = u.lsr & LSR_DR;
            v = uart_read_lsr(u);
            if ((v & LSR_ERRORS) || (v & LSR_DR) != had_data) follow_card(m, c);
        } else {
            v = uart_read_msr(u);
            if (v & MSR_DELTAS) follow_card(m, c);
        }
        let_interrupts_in(m);
        return v;
    }
}

// Register OFFSET written: LCR, SCR and the registers that ignore writes
// cannot move the output.
template <unsigned OFFSET>
inline void write_card(PcMachine& m, SerialCard& c, std::uint8_t value) {
    Uart8250& u = c.uart;
    if constexpr (OFFSET == UART_LCR) {
        uart_write_lcr(u, value);
    } else if constexpr (OFFSET == UART_SCR) {
        uart_write_scr(u, value);
    } else if constexpr (OFFSET == UART_IIR || OFFSET == UART_LSR || OFFSET == UART_MSR) {
        uart_write_nothing(u, value);
    } else {
        if constexpr (OFFSET == UART_RBR) uart_write_thr(u, value);
        else if constexpr (OFFSET == UART_IER) uart_write_ier(u, value);
        else uart_write_mcr(u, value);
        after_card_access(m, c);
    }
}

}  // namespace bus

// Each register's access, by offset, as pc_in and pc_out take it.
using CardRead = std::uint8_t (*)(PcMachine& m, SerialCard& c);
using CardWrite = void (*)(PcMachine& m, SerialCard& c, std::uint8_t value);
extern const CardRead PC_CARD_READ[8];
extern const CardWrite PC_CARD_WRITE[8];

// IN and OUT on an 8-bit port. An address with no device behind it reads
// FFh, as a floating bus does, and ignores writes. A driver makes several
// of these for every byte, most of them to the card it made the last one
// to, so that case is written out here, to be compiled into the driver's
// own code: straight to the register.
inline std::uint8_t pc_in(PcMachine& m, std::uint16_t port) {
    const std::uint32_t offset = port - m.hot_base;
    if (offset >= 8 || m.log_io) return pc_in_search(m, port);
    return PC_CARD_READ[offset](m, *m.hot);
}

inline void pc_out(PcMachine& m, std::uint16_t port, std::uint8_t value) {
    const std::uint32_t offset = port - m.hot_base;
    if (offset >= 8 || m.log_io) return pc_out_search(m, port, value);
    PC_CARD_WRITE[offset](m, *m.hot, value);
}

// IN and OUT at port base + OFFSET, as pc_in and pc_out there. A driver
// that knows its register at compile time (a UART at its base address)
// reaches it this way, the register's code compiled in where it is used.
// An address past FFFFh wraps round, as the port number does (the last
// card has all eight ports below it).
template <unsigned OFFSET>
inline std::uint8_t pc_in_at(PcMachine& m, std::uint16_t base) {
    static_assert(OFFSET < 8);
    if (base != m.hot_base || m.log_io)
        return pc_in_search(m, static_cast<std::uint16_t>(base + OFFSET));
    return bus::read_card<OFFSET>(m, *m.hot);
}

template <unsigned OFFSET>
inline void pc_out_at(PcMachine& m, std::uint16_t base, std::uint8_t value) {
    static_assert(OFFSET < 8);
    if (base != m.hot_base || m.log_io)
        return pc_out_search(m, static_cast<std::uint16_t>(base + OFFSET), value);
    bus::write_card<OFFSET>(m, *m.hot, value);
}

// CLI and STI; STI lets waiting interrupts in at once.
void pc_disable_interrupts(PcMachine& m);
void pc_enable_interrupts(PcMachine& m);
// Lets the devices take what has arrived on the line and delivers the
// interrupts that follow.
void pc_service(PcMachine& m);
// INT n with a register record.
void pc_int(PcMachine& m, std::uint8_t n, Registers& r);

// Puts a serial card at `base` wired to `irq` (a card already there is
// rewired). Base 0 means no card.
void pc_fit_serial(PcMachine& m, std::uint16_t base, std::uint8_t irq);
// Connects the caller's line to the card at `base` and to no other.
void pc_connect_line(PcMachine& m, std::uint16_t base);
SerialCard* pc_serial_at(PcMachine& m, std::uint16_t base);
// Makes the FOSSIL or DigiBoard driver answer INT 14h, unless something
// answers it already (a test's own driver, or the other one).
void pc_load_fossil(PcMachine& m);
void pc_load_digiboard(PcMachine& m);

}  // namespace platform
