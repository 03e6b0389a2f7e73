// The internal UART driver: interrupt-driven 8250-family ports 1 to 4 on
// the PC's 8259 pair, each with a receive ring and a transmit ring, one
// handler for every open port.
//
// The driver works the emulated PC (platform/pc_machine.h) through port
// I/O, the interrupt flag and the interrupt vectors only, as it would a
// real one. The foreground changes ring indices, flags and UART registers
// with interrupts disabled; the handler runs with them disabled.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "formats/node_options.h"
#include "platform/pc_machine.h"

namespace comm {

// A serial port's base I/O address and IRQ, as the node file gives it.
using PortAddress = formats::PortAddress;

// Status flags of a UartPort.
enum UartStatus : std::uint8_t {
    IN_EMPTY = 0x01,
    IN_FULL = 0x02,
    OUT_EMPTY = 0x04,
    OUT_FULL = 0x08,
    IN_OVERRUN = 0x10,   // a received byte was dropped: the input ring was full
};

// One port. Ring discipline: the producer advances its index (wrapping at
// the size) and then stores there; the consumer advances and then takes.
// Landing on the other's index means full (producer) or empty (consumer);
// the flags tell the two apart.
struct UartPort {
    bool open = false;
    std::vector<std::uint8_t> in_ring;
    std::vector<std::uint8_t> out_ring;
    std::uint16_t in_size = 0, out_size = 0;
    std::uint16_t in_head = 0;      // the last byte the handler stored
    std::uint16_t in_tail = 0;      // the last byte the reader took
    std::uint16_t out_head = 0;     // the last byte the writer queued
    std::uint16_t out_tail = 0;     // the last byte handed to the UART
    std::uint8_t status = IN_EMPTY | OUT_EMPTY;
};

struct UartDriver {
    explicit UartDriver(platform::PcMachine& pc_);
    UartDriver(const UartDriver&) = delete;
    UartDriver& operator=(const UartDriver&) = delete;

    platform::PcMachine& pc;
    std::array<PortAddress, 4> table{};         // ports 1-4; all zero until filled
    std::array<UartPort, 4> ports;
    std::uint8_t saved_ier = 0;                  // IER found at the last uart_open
    std::array<platform::FarPtr, 16> old_vectors{};
    std::array<bool, 16> has_old_vector{};
    bool on_slave = false;                       // the handler serves the slave controller
    platform::FarPtr handler;                    // where uart_interrupt is entered
};

void uart_init(UartDriver& d);
// False for a port outside 1-4, one already open, one whose base address is
// 0 (no address configured) or so high that its registers would pass FFFFh
// (above FFF8h), one whose eight registers would take in an interrupt
// controller's ports (20h-21h, A0h-A1h), or one whose IRQ is above 15.
bool uart_open(UartDriver& d, std::uint8_t port, std::uint16_t in_size, std::uint16_t out_size);
void uart_set_line(UartDriver& d, std::uint8_t port, std::int32_t speed, std::uint8_t data_bits,
                   char parity, std::uint8_t stop_bits);
// which: 'I' input, 'O' output, 'B' both; any case.
void uart_clear(UartDriver& d, std::uint8_t port, char which);
// 0 when the input ring is empty (or the port is not open).
std::uint8_t uart_read(UartDriver& d, std::uint8_t port);
// Waits while the output ring is full.
void uart_write(UartDriver& d, std::uint8_t port, std::uint8_t byte);
// True when the input ring holds a byte (a full ring counts); false for a
// port that is not open.
bool uart_input_waiting(const UartDriver& d, std::uint8_t port);
bool uart_is_open(const UartDriver& d, std::uint8_t port);
// These read the UART each time and need no open port; false outside 1-4.
bool uart_carrier(UartDriver& d, std::uint8_t port);
bool uart_cts_off(UartDriver& d, std::uint8_t port);
bool uart_tx_busy(UartDriver& d, std::uint8_t port);
void uart_close(UartDriver& d, std::uint8_t port);
void uart_close_all(UartDriver& d);
// The hardware interrupt handler. It serves every open port until none
// reports anything pending, since the controller interrupts again only when
// a UART's line rises anew; only modem or line status changes that keep
// coming back however often they are read are left, after a bounded number.
void uart_interrupt(UartDriver& d);

}  // namespace comm
