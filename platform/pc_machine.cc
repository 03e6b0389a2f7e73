// The emulated PC's bus and interrupt delivery; see pc_machine.h.
#include "platform/pc_machine.h"

namespace platform {

namespace {

// What the BIOS leaves: timer, keyboard, cascade and floppy unmasked.
constexpr std::uint8_t BIOS_MASTER_MASK = 0xB8;
constexpr std::uint8_t BIOS_SLAVE_MASK = 0xFF;

// 20h-21h and A0h-A1h.
bool is_controller_port(std::uint16_t port) { return (port & ~0x81u) == PIC_MASTER; }

// The card whose registers are at `port`; the controllers come first.
inline SerialCard* card_for(PcMachine& m, std::uint16_t port) {
    if (is_controller_port(port)) return nullptr;
    for (SerialCard& c : m.serial)
        if (static_cast<std::uint16_t>(port - c.base) < 8) return &c;
    return nullptr;
}

// Carries the cards' interrupt outputs, as last looked at, to the
// controllers' inputs; the slave's output is the master's IRQ 2. Lines with
// no device on them are low. Each controller takes its eight lines at once.
void apply_lines(PcMachine& m) {
    std::uint16_t levels = m.levels;
    pic_set_lines(m.slave, static_cast<std::uint8_t>(levels >> 8), 0xFF);
    if (pic_requesting(m.slave) && pic_pending(m.slave) >= 0) levels |= 1u << 2;
    pic_set_lines(m.master, static_cast<std::uint8_t>(levels), 0xFF);
}

// Looks at every card's interrupt output and carries them over.
void update_lines(PcMachine& m) {
    m.raised = {};
    m.levels = 0;
    for (SerialCard& c : m.serial) {
        c.line_up = false;
        if (uart_interrupt_line(c.uart)) bus::raise_line(m, c, true);
    }
    m.lines_stale = false;
    apply_lines(m);
}

}  // namespace

namespace bus {

void deliver(PcMachine& m) {
    if (m.delivering) return;
    m.delivering = true;
    // The lines are as the devices have them: every access keeps them so.
    // Only taking the slave's request moves one (the cascade).
    bool cascade_moved = false;
    while (m.cpu.interrupts_enabled) {
        if (m.lines_stale) update_lines(m);
        else if (cascade_moved) apply_lines(m);
        int irq = pic_pending(m.master);
        if (irq < 0) break;
        pic_acknowledge(m.master, irq);
        std::uint8_t vector = static_cast<std::uint8_t>(m.master.vector_base + irq);
        int slave_irq = irq == 2 ? pic_pending(m.slave) : -1;
        cascade_moved = slave_irq >= 0;
        if (slave_irq >= 0) {
            pic_acknowledge(m.slave, slave_irq);
            vector = static_cast<std::uint8_t>(m.slave.vector_base + slave_irq);
        }
        Registers r;
        cpu_int(m.cpu, vector, r);
    }
    m.delivering = false;
}

// A card's interrupt output moved, or lines are set again after a card was
// fitted or rewired: the controllers follow (the common case is inline, in
// card_moved).
void card_moved_elsewhere(PcMachine& m, SerialCard& c) {
    if (m.lines_stale) {
        update_lines(m);
        return;
    }
    raise_line(m, c, !c.line_up);
    apply_lines(m);
}

}  // namespace bus

namespace {

using bus::after_card_access;
using bus::deliver;
using bus::follow_card;
using bus::let_interrupts_in;

// Keeps the card for the next access when it answers all its ports, every
// one of them below 10000h. The lines are set before the next access can
// take this card's short way: the access under way ends with them.
void keep_hot(PcMachine& m, SerialCard& c) {
    if (c.base > 0xFFFF - 7) return;
    for (std::uint32_t port = c.base; port < c.base + 8u; ++port)
        if (card_for(m, static_cast<std::uint16_t>(port)) != &c) return;
    m.hot = &c;
    m.hot_base = c.base;
}

void log_access(PcMachine& m, IoAccess a) { m.io_log.push_back(a); }

// After any other access: what the slave asks for is the master's IRQ 2, so
// a change to the slave moves a line; the master's lines are the devices'.
inline void after_other_access(PcMachine& m, bool slave) {
    if (m.lines_stale) update_lines(m);
    else if (slave) apply_lines(m);
    let_interrupts_in(m);
}

// A card on a line takes what has arrived and follows the carrier; its
// output can only have moved when either happened. Out of line: the loop
// over the cards stays short, and a driver that uses none (FOSSIL,
// DigiBoard) pays for no more than that loop.
[[gnu::noinline]] void sample_card(PcMachine& m, SerialCard& c) {
    if (uart_sample_line(c.uart) || m.lines_stale) follow_card(m, c);
}

// An access to a controller or to a port nothing answers (FFh).
[[gnu::noinline]] std::uint8_t other_in(PcMachine& m, std::uint16_t port) {
    const bool controller = is_controller_port(port);
    const bool slave = controller && (port & 0x80);
    const std::uint8_t v = controller ? pic_read(slave ? m.slave : m.master, port & 1) : 0xFF;
    if (m.log_io) log_access(m, {port, v, false});
    after_other_access(m, slave);
    return v;
}

inline void controller_out(PcMachine& m, std::uint16_t port, std::uint8_t value) {
    const bool slave = port & 0x80;
    pic_write(slave ? m.slave : m.master, port & 1, value);
    after_other_access(m, slave);
}

}  // namespace

const CardRead PC_CARD_READ[8] = {
    bus::read_card<0>, bus::read_card<1>, bus::read_card<2>, bus::read_card<3>,
    bus::read_card<4>, bus::read_card<5>, bus::read_card<6>, bus::read_card<7>,
};

const CardWrite PC_CARD_WRITE[8] = {
    bus::write_card<0>, bus::write_card<1>, bus::write_card<2>, bus::write_card<3>,
    bus::write_card<4>, bus::write_card<5>, bus::write_card<6>, bus::write_card<7>,
};

PcMachine::PcMachine(Line& line_) : line(line_) {
    master.vector_base = 0x08;
    master.imr = BIOS_MASTER_MASK;
    slave.vector_base = 0x70;
    slave.imr = BIOS_SLAVE_MASK;
    fossil.line = &line;
    digi.line = &line;
}

std::uint8_t pc_in_search(PcMachine& m, std::uint16_t port) {
    SerialCard* c = card_for(m, port);
    if (!c) return other_in(m, port);
    keep_hot(m, *c);
    const std::uint8_t v = uart_read_register(c->uart, static_cast<std::uint8_t>(port - c->base));
    if (m.log_io) log_access(m, {port, v, false});
    after_card_access(m, *c);
    return v;
}

namespace {

// A write to a card (not the last one) or to nothing, or a logged write.
[[gnu::noinline]] void card_out(PcMachine& m, std::uint16_t port, std::uint8_t value) {
    if (m.log_io) log_access(m, {port, value, true});
    if (is_controller_port(port)) return controller_out(m, port, value);
    SerialCard* c = card_for(m, port);
    if (!c) return after_other_access(m, false);
    keep_hot(m, *c);
    uart_write_register(c->uart, static_cast<std::uint8_t>(port - c->base), value);
    after_card_access(m, *c);
}

}  // namespace

// A controller's port first, on its own: a driver ends every interrupt
// with a write there.
void pc_out_search(PcMachine& m, std::uint16_t port, std::uint8_t value) {
    if (is_controller_port(port) && !m.log_io) return controller_out(m, port, value);
    card_out(m, port, value);
}

void pc_disable_interrupts(PcMachine& m) { m.cpu.interrupts_enabled = false; }

void pc_enable_interrupts(PcMachine& m) {
    m.cpu.interrupts_enabled = true;
    after_other_access(m, false);
}

void pc_service(PcMachine& m) {
    for (SerialCard& c : m.serial)
        if (c.uart.line) sample_card(m, c);
    after_other_access(m, false);
}

void pc_int(PcMachine& m, std::uint8_t n, Registers& r) { cpu_int(m.cpu, n, r); }

void pc_fit_serial(PcMachine& m, std::uint16_t base, std::uint8_t irq) {
    if (base == 0) return;
    m.lines_stale = true;
    m.hot = nullptr;
    m.hot_base = PcMachine::NO_HOT_CARD;
    if (SerialCard* c = pc_serial_at(m, base)) {
        c->irq = irq;
        return;
    }
    SerialCard card;
    card.base = base;
    card.irq = irq;
    m.serial.push_back(card);
}

void pc_connect_line(PcMachine& m, std::uint16_t base) {
    for (SerialCard& c : m.serial) c.uart.line = c.base == base ? &m.line : nullptr;
}

SerialCard* pc_serial_at(PcMachine& m, std::uint16_t base) {
    for (SerialCard& c : m.serial)
        if (c.base == base) return &c;
    return nullptr;
}

void pc_load_fossil(PcMachine& m) {
    if (cpu_vector_answers(m.cpu, INT_SERIAL)) return;
    FarPtr entry = cpu_add_code(m.cpu, [&m](Registers& r) {
        fossil_driver_call(m.fossil, m.cpu.memory, r);
    });
    cpu_set_vector(m.cpu, INT_SERIAL, entry);
}

void pc_load_digiboard(PcMachine& m) {
    if (cpu_vector_answers(m.cpu, INT_SERIAL)) return;
    FarPtr entry = cpu_add_code(m.cpu, [&m](Registers& r) {
        digi_driver_call(m.digi, m.cpu.memory, r);
    });
    cpu_set_vector(m.cpu, INT_SERIAL, entry);
}

}  // namespace platform
