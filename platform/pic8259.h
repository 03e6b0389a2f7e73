// One 8259 interrupt controller, already programmed the way the BIOS
// leaves it: edge-triggered, fully nested, non-specific end of interrupt.
// Two of them make the PC's pair (see pc_machine.h).
#pragma once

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
int pic_pending(const Pic8259& pic);
// The processor takes the interrupt: request moves to in-service.
void pic_acknowledge(Pic8259& pic, int irq);
// Port access: offset 0 is the command port, 1 the mask port.
std::uint8_t pic_read(const Pic8259& pic, int offset);
void pic_write(Pic8259& pic, int offset, std::uint8_t value);

}  // namespace platform
