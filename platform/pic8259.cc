// The 8259 model; see pic8259.h.
#include "platform/pic8259.h"

namespace platform {

// Only this bit is in `which`, so other lines keep their levels and requests.
void pic_set_line(Pic8259& pic, int irq, bool level) {
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << irq);
    pic_set_lines(pic, level ? bit : 0, bit);
}

std::uint8_t pic_read(const Pic8259& pic, int offset) {
    if (offset == 1) return pic.imr;
    // Other offsets read as the command port, as OCW3 chose.
    return pic.read_isr ? pic.isr : pic.irr;
}

}  // namespace platform
