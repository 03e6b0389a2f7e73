// One 8259 interrupt controller, already programmed the way the BIOS
// leaves it: edge-triggered, fully nested, non-specific end of interrupt.
// Two of them make the PC's pair (see pc_machine.h).
#pragma once

#include <bit>
#include <cstdint>

namespace platform {

constexpr std::uint8_t PIC_EOI = 0x20;

struct Pic8259 {
    std::uint8_t vector_base = 0x08;
    std::uint8_t imr = 0xFF;        // mask: a set bit blocks that line
    std::uint8_t irr = 0;           // requests latched on a rising edge, still held
    std::uint8_t isr = 0;           // requests being served
    std::uint8_t lines = 0;         // the input levels now
    bool read_isr = false;          // OCW3 chose ISR for command-port reads
};

// Sets input line `irq` (0-7) to `level`; a rising edge latches a request,
// which lapses if the line falls before the request is acknowledged.
void pic_set_line(Pic8259& pic, int irq, bool level);
// pic_set_line for each line whose bit is set in `which`, all at once: its
// level is the same bit of `levels`. A few bit operations, no branch: the
// bus sets lines at every port access.
inline void pic_set_lines(Pic8259& pic, std::uint8_t levels, std::uint8_t which) {
    // A request is latched by the rising edge and must stay up until the
    // processor takes it: one that goes away before is not delivered.
    const std::uint8_t high = levels & which;
    const std::uint8_t low = static_cast<std::uint8_t>(~levels & which);
    pic.irr = static_cast<std::uint8_t>((pic.irr | (high & ~pic.lines)) & ~low);
    pic.lines = static_cast<std::uint8_t>((pic.lines & ~which) | high);
}
// True when some unmasked line has a request latched: pic_pending can only
// find something then.
inline bool pic_requesting(const Pic8259& pic) { return pic.irr & ~pic.imr; }
// The line the controller would interrupt for now (unmasked, requested, not
// held back by one of equal or higher priority in service), or -1.
inline int pic_pending(const Pic8259& pic) {
    const unsigned requests = pic.irr & ~pic.imr & 0xFFu;
    if (!requests) return -1;
    // Line 0 is the highest priority: the lowest request counts, unless a
    // line at or above it is in service.
    const int irq = std::countr_zero(requests);
    return pic.isr & ((2u << irq) - 1) ? -1 : irq;
}
// The processor takes the interrupt: request moves to in-service.
inline void pic_acknowledge(Pic8259& pic, int irq) {
    const auto bit = static_cast<std::uint8_t>(1u << irq);
    pic.irr &= static_cast<std::uint8_t>(~bit);
    pic.isr |= bit;
}
// Port access: offset 0 is the command port, 1 the mask port.
std::uint8_t pic_read(const Pic8259& pic, int offset);
inline void pic_write(Pic8259& pic, int offset, std::uint8_t value) {
    if (offset == 1) {
        pic.imr = value;
        return;
    }
    if (value == PIC_EOI) {
        // Non-specific: ends the highest-priority request in service, the
        // lowest bit set.
        pic.isr &= static_cast<std::uint8_t>(pic.isr - 1);
    } else if ((value & 0xE0) == 0x60) {
        pic.isr &= static_cast<std::uint8_t>(~(1u << (value & 7)));   // specific EOI
    } else if ((value & 0x18) == 0x08 && (value & 0x02)) {
        pic.read_isr = value & 0x01;                                   // OCW3
    }
}

}  // namespace platform
