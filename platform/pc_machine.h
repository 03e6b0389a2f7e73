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
    // its eight ports (none of them a controller's or an earlier card's)
    // is kept, and none while the lines are stale. hot_base is its base,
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
// A card's register at each offset, read or written, and what follows the
// access: the controller takes up the card's interrupt output, and an
// interrupt goes in if the processor lets it.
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
