// The 8259 model; see pic8259.h.
#include "platform/pic8259.h"

#include <bit>

namespace platform {

void pic_set_line(Pic8259& pic, int irq, bool level) {
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << irq);
    pic_set_lines(pic, level ? bit : 0, bit);
}

int pic_pending(const Pic8259& pic) {
    const unsigned requests = pic.irr & ~pic.imr & 0xFFu;
    if (!requests) return -1;
    // Line 0 is the highest priority: the lowest request counts, unless a
    // line at or above it is in service.
    const int irq = std::countr_zero(requests);
    return pic.isr & ((2u << irq) - 1) ? -1 : irq;
}

void pic_acknowledge(Pic8259& pic, int irq) {
    std::uint8_t bit = static_cast<std::uint8_t>(1u << irq);
    pic.irr &= static_cast<std::uint8_t>(~bit);
    pic.isr |= bit;
}

std::uint8_t pic_read(const Pic8259& pic, int offset) {
    if (offset == 1) return pic.imr;
    return pic.read_isr ? pic.isr : pic.irr;
}

void pic_write(Pic8259& pic, int offset, std::uint8_t value) {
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
