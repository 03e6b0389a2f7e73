// The internal UART driver; see uart.h.
#include "comm/uart.h"

#include <cmath>

namespace comm {

using platform::pc_disable_interrupts;
using platform::pc_enable_interrupts;
using platform::pc_in;
using platform::pc_out;

namespace {

constexpr std::uint8_t RBR = 0, IER = 1, IIR = 2, LCR = 3, MCR = 4, LSR = 5, MSR = 6;
constexpr std::uint8_t IER_OPEN = 0x0D;     // data, line status and modem status; no transmit
constexpr std::uint8_t IER_TRANSMIT = 0x02;
constexpr std::uint8_t MCR_ON = 0x0B;       // DTR, RTS and OUT2 (gates the interrupt line)
constexpr std::uint8_t EOI = 0x20;
// A UART takes eight port addresses from its base; a base past this would
// put registers beyond FFFFh, where the address wraps round to other ports.
constexpr std::uint16_t BASE_MAX = 0xFFFF - 7;
// Modem and line status changes the handler serves for one interrupt at
// most. Reading MSR or LSR clears such a change, so a card that keeps
// reporting them (registers that are not where the driver looks) is left
// after this many instead of holding the processor. Received data and
// transmit room are not counted: see uart_interrupt.
constexpr int STATUS_PASSES_MAX = 4 * 2 * 2048;

bool in_range(std::uint8_t port) { return port >= 1 && port <= 4; }

// True when the UART's registers (base to base + 7) leave every port of
// both interrupt controllers alone: a card there would answer for the
// controller, and the driver's mask and end-of-interrupt writes would land
// on the card (the caller hearing nothing).
bool clear_of_controllers(std::uint16_t base) {
    for (std::uint16_t pic : {platform::PIC_MASTER, platform::PIC_SLAVE})
        if (base <= pic + 1 && pic <= base + 7) return false;
    return true;
}

UartPort& slot(UartDriver& d, std::uint8_t port) { return d.ports[port - 1]; }

std::uint16_t base_of(const UartDriver& d, std::uint8_t port) { return d.table[port - 1].base; }

// The UART's register REG on `port`.
template <std::uint8_t REG>
std::uint8_t read_reg(UartDriver& d, std::uint8_t port) {
    return platform::pc_in_at<REG>(d.pc, base_of(d, port));
}

template <std::uint8_t REG>
void write_reg(UartDriver& d, std::uint8_t port, std::uint8_t value) {
    platform::pc_out_at<REG>(d.pc, base_of(d, port), value);
}

std::uint8_t vector_of(std::uint8_t irq) {
    return static_cast<std::uint8_t>(irq < 8 ? 0x08 + irq : 0x70 + (irq - 8));
}

void set_mask_bit(UartDriver& d, std::uint16_t mask_port, int bit, bool masked) {
    std::uint8_t m = pc_in(d.pc, mask_port);
    if (masked) m |= static_cast<std::uint8_t>(1u << bit);
    else m &= static_cast<std::uint8_t>(~(1u << bit));
    pc_out(d.pc, mask_port, m);
}

std::uint16_t wrap(std::uint16_t index, std::uint16_t size) {
    ++index;
    return index >= size ? 0 : index;
}

std::uint16_t divisor_for(std::int32_t speed) {
    if (speed < 300) speed = 300;
    if (speed > 115200) speed = 115200;
    return static_cast<std::uint16_t>(std::lround(2304.0 / (speed / 50.0)));
}

std::uint8_t line_control(std::uint8_t data_bits, char parity, std::uint8_t stop_bits) {
    std::uint8_t v = data_bits >= 5 && data_bits <= 8 ? static_cast<std::uint8_t>(data_bits - 5) : 3;
    if (stop_bits == 2) v |= 0x04;
    switch (parity) {
    case 'O': case 'o': v |= 0x08; break;
    case 'E': case 'e': v |= 0x18; break;
    case 'M': case 'm': v |= 0x28; break;
    case 'S': case 's': v |= 0x38; break;
    default: break;
    }
    return v;
}

// Turns the transmit interrupt off and on again, so that an empty holding
// register raises it anew.
void rearm_transmit(UartDriver& d, std::uint8_t port) {
    std::uint8_t ier = read_reg<IER>(d, port);
    write_reg<IER>(d, port, ier & static_cast<std::uint8_t>(~IER_TRANSMIT));
    write_reg<IER>(d, port, ier);
}

void on_received(UartDriver& d, std::uint8_t port) {
    UartPort& u = slot(d, port);
    std::uint8_t byte = read_reg<RBR>(d, port);
    u.status &= static_cast<std::uint8_t>(~IN_EMPTY);
    if (u.status & IN_FULL) {
        u.status |= IN_OVERRUN;
    } else {
        u.in_head = wrap(u.in_head, u.in_size);
        u.in_ring[u.in_head] = byte;
        if (u.in_head == u.in_tail) u.status |= IN_FULL;
    }
    rearm_transmit(d, port);
}

void on_modem_status(UartDriver& d, std::uint8_t port) {
    read_reg<MSR>(d, port);
    std::uint8_t ier = read_reg<IER>(d, port);
    if (slot(d, port).status & OUT_EMPTY) ier &= static_cast<std::uint8_t>(~IER_TRANSMIT);
    else ier |= IER_TRANSMIT;
    write_reg<IER>(d, port, ier);
}

void on_transmit_empty(UartDriver& d, std::uint8_t port) {
    UartPort& u = slot(d, port);
    if (!(u.status & OUT_EMPTY)) {
        u.out_tail = wrap(u.out_tail, u.out_size);
        write_reg<RBR>(d, port, u.out_ring[u.out_tail]);
        if (u.out_tail == u.out_head) u.status |= OUT_EMPTY;
    }
    u.status &= static_cast<std::uint8_t>(~OUT_FULL);
    on_modem_status(d, port);
}

// One pass over ports 1-4; true when it found and served an interrupt.
// `served` is set to the port and the IIR value that were served.
bool serve_one(UartDriver& d, int& served) {
    for (std::uint8_t port = 1; port <= 4; ++port) {
        if (!slot(d, port).open) continue;
        // The FIFO bits of a 16550 (C0h, and 08h of a character time-out)
        // are masked off, so a time-out reads as received data and the
        // scan cannot spin on a value it does not know.
        std::uint8_t iir = read_reg<IIR>(d, port);
        if (iir & 0x01) continue;
        served = port * 256 + (iir & 0x07);
        switch (iir & 0x07) {
        case 0x06:
            read_reg<LSR>(d, port);
            rearm_transmit(d, port);
            break;
        case 0x04: on_received(d, port); break;
        case 0x02: on_transmit_empty(d, port); break;
        default: on_modem_status(d, port); break;
        }
        return true;
    }
    return false;
}

}  // namespace

UartDriver::UartDriver(platform::PcMachine& pc_) : pc(pc_) {
    handler = platform::cpu_add_code(pc.cpu, [this](platform::Registers&) { uart_interrupt(*this); });
}

void uart_init(UartDriver& d) {
    for (UartPort& u : d.ports) u = UartPort{};
    d.old_vectors = {};
    d.has_old_vector = {};
    d.on_slave = false;
}

bool uart_open(UartDriver& d, std::uint8_t port, std::uint16_t in_size, std::uint16_t out_size) {
    if (!in_range(port) || slot(d, port).open) return false;
    PortAddress a = d.table[port - 1];
    if (a.base == 0 || a.base > BASE_MAX || !clear_of_controllers(a.base) || a.irq > 15 ||
        in_size == 0 || out_size == 0)
        return false;
    pc_disable_interrupts(d.pc);
    d.saved_ier = read_reg<IER>(d, port);
    write_reg<IER>(d, port, IER_OPEN);
    read_reg<MSR>(d, port);
    read_reg<LSR>(d, port);
    read_reg<RBR>(d, port);
    read_reg<IIR>(d, port);
    std::uint8_t vector = vector_of(a.irq);
    d.old_vectors[a.irq] = platform::cpu_get_vector(d.pc.cpu, vector);
    d.has_old_vector[a.irq] = true;
    platform::cpu_set_vector(d.pc.cpu, vector, d.handler);
    if (a.irq < 8) {
        set_mask_bit(d, platform::PIC_MASTER + 1, a.irq, false);
    } else {
        set_mask_bit(d, platform::PIC_MASTER + 1, 2, false);
        set_mask_bit(d, platform::PIC_SLAVE + 1, a.irq - 8, false);
        d.on_slave = true;
    }
    write_reg<MCR>(d, port, MCR_ON);
    UartPort& u = slot(d, port);
    u.in_size = in_size;
    u.out_size = out_size;
    u.in_ring.assign(in_size, 0);
    u.out_ring.assign(out_size, 0);
    u.open = true;
    pc_enable_interrupts(d.pc);
    return true;
}

void uart_set_line(UartDriver& d, std::uint8_t port, std::int32_t speed, std::uint8_t data_bits,
                   char parity, std::uint8_t stop_bits) {
    if (!in_range(port) || !slot(d, port).open) return;
    pc_disable_interrupts(d.pc);
    std::uint16_t divisor = divisor_for(speed);
    std::uint8_t lcr = line_control(data_bits, parity, stop_bits);
    read_reg<LSR>(d, port);
    read_reg<RBR>(d, port);
    write_reg<LCR>(d, port, lcr);
    write_reg<LCR>(d, port, lcr | 0x80);
    write_reg<RBR>(d, port, static_cast<std::uint8_t>(divisor));
    write_reg<IER>(d, port, static_cast<std::uint8_t>(divisor >> 8));
    write_reg<LCR>(d, port, lcr);
    read_reg<MSR>(d, port);
    read_reg<LSR>(d, port);
    read_reg<RBR>(d, port);
    read_reg<IIR>(d, port);
    write_reg<MCR>(d, port, MCR_ON);
    uart_clear(d, port, 'B');
    pc_out(d.pc, platform::PIC_MASTER, EOI);
    if (d.table[port - 1].irq >= 8) pc_out(d.pc, platform::PIC_SLAVE, EOI);
    pc_enable_interrupts(d.pc);
}

void uart_clear(UartDriver& d, std::uint8_t port, char which) {
    if (!in_range(port) || !slot(d, port).open) return;
    bool was_enabled = d.pc.cpu.interrupts_enabled;
    pc_disable_interrupts(d.pc);
    UartPort& u = slot(d, port);
    if (which == 'I' || which == 'i' || which == 'B' || which == 'b') {
        u.in_head = u.in_tail = 0;
        u.status &= static_cast<std::uint8_t>(~(IN_FULL | IN_OVERRUN));
        u.status |= IN_EMPTY;
        read_reg<MSR>(d, port);
        read_reg<LSR>(d, port);
        read_reg<RBR>(d, port);
        read_reg<IIR>(d, port);
    }
    if (which == 'O' || which == 'o' || which == 'B' || which == 'b') {
        u.out_head = u.out_tail = 0;
        u.status &= static_cast<std::uint8_t>(~OUT_FULL);
        u.status |= OUT_EMPTY;
        read_reg<IIR>(d, port);
        read_reg<MSR>(d, port);
        read_reg<LSR>(d, port);
    }
    if (was_enabled) pc_enable_interrupts(d.pc);
}

std::uint8_t uart_read(UartDriver& d, std::uint8_t port) {
    if (!in_range(port) || !slot(d, port).open) return 0;
    pc_disable_interrupts(d.pc);
    UartPort& u = slot(d, port);
    std::uint8_t byte = 0;
    if (!(u.status & IN_EMPTY)) {
        u.in_tail = wrap(u.in_tail, u.in_size);
        byte = u.in_ring[u.in_tail];
        u.status &= static_cast<std::uint8_t>(~(IN_FULL | IN_OVERRUN));
        if (u.in_tail == u.in_head) u.status |= IN_EMPTY;
    }
    pc_enable_interrupts(d.pc);
    return byte;
}

void uart_write(UartDriver& d, std::uint8_t port, std::uint8_t byte) {
    if (!in_range(port) || !slot(d, port).open) return;
    UartPort& u = slot(d, port);
    while (u.status & OUT_FULL) platform::pc_service(d.pc);
    pc_disable_interrupts(d.pc);
    u.out_head = wrap(u.out_head, u.out_size);
    u.out_ring[u.out_head] = byte;
    if (u.out_head == u.out_tail) u.status |= OUT_FULL;
    u.status &= static_cast<std::uint8_t>(~OUT_EMPTY);
    write_reg<IER>(d, port, read_reg<IER>(d, port) | IER_TRANSMIT);
    pc_enable_interrupts(d.pc);
}

bool uart_input_waiting(const UartDriver& d, std::uint8_t port) {
    return uart_is_open(d, port) && !(d.ports[port - 1].status & IN_EMPTY);
}

bool uart_is_open(const UartDriver& d, std::uint8_t port) {
    return in_range(port) && d.ports[port - 1].open;
}

bool uart_carrier(UartDriver& d, std::uint8_t port) {
    return in_range(port) && (read_reg<MSR>(d, port) & 0x80);
}

bool uart_cts_off(UartDriver& d, std::uint8_t port) {
    return in_range(port) && !(read_reg<MSR>(d, port) & 0x10);
}

bool uart_tx_busy(UartDriver& d, std::uint8_t port) {
    return in_range(port) && !(read_reg<LSR>(d, port) & 0x20);
}

void uart_close(UartDriver& d, std::uint8_t port) {
    if (!in_range(port) || !slot(d, port).open) return;
    pc_disable_interrupts(d.pc);
    write_reg<IER>(d, port, d.saved_ier);
    slot(d, port).open = false;
    std::uint8_t irq = d.table[port - 1].irq;
    bool shared = false;
    for (std::uint8_t other = 1; other <= 4; ++other)
        if (other != port && slot(d, other).open && d.table[other - 1].irq == irq) shared = true;
    if (!shared) {
        if (irq < 8) set_mask_bit(d, platform::PIC_MASTER + 1, irq, true);
        else set_mask_bit(d, platform::PIC_SLAVE + 1, irq - 8, true);
        if (d.has_old_vector[irq]) platform::cpu_set_vector(d.pc.cpu, vector_of(irq), d.old_vectors[irq]);
    }
    read_reg<MSR>(d, port);
    read_reg<LSR>(d, port);
    read_reg<RBR>(d, port);
    read_reg<IIR>(d, port);
    UartPort& u = slot(d, port);
    u.in_ring.clear();
    u.in_ring.shrink_to_fit();
    u.out_ring.clear();
    u.out_ring.shrink_to_fit();
    pc_enable_interrupts(d.pc);
}

void uart_close_all(UartDriver& d) {
    for (std::uint8_t port = 1; port <= 4; ++port)
        if (slot(d, port).open) uart_close(d, port);
}

void uart_interrupt(UartDriver& d) {
    // The controller answers only a rising line, and a UART holds its line
    // up while anything is pending: whatever is left pending here is never
    // interrupted for again, and the port falls silent for good. So the
    // handler serves received data and transmit room for as long as they
    // are reported; serving them is what clears them, and they end once
    // the line has handed over what it holds and the output ring is empty.
    //
    // Serving a modem or line status change reads the register that clears
    // it; the same change reported again right after is one that reading
    // cannot clear, and ends the loop rather than spinning on it, as does a
    // run of status changes past STATUS_PASSES_MAX.
    int served = -1;
    int status_passes = 0;
    while (status_passes < STATUS_PASSES_MAX) {
        const int before = served;
        if (!serve_one(d, served)) break;
        const int source = served & 0x07;
        if (source != 0x00 && source != 0x06) continue;
        if (served == before) break;
        ++status_passes;
    }
    pc_out(d.pc, platform::PIC_MASTER, EOI);
    if (d.on_slave) pc_out(d.pc, platform::PIC_SLAVE, EOI);
}

}  // namespace comm
