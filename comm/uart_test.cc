// The internal UART driver on the emulated PC: what it programs into the
// UART and the interrupt controllers, its rings, and its handler.
#include <gtest/gtest.h>
#include <unistd.h>

#include "comm/testing/comm_rig.h"
#include "comm/uart.h"

namespace comm {
namespace {

using platform::IoAccess;
using testing::CommRig;

// A rig whose port 1 sits at 3F8h on the given IRQ, with every interrupt
// line masked beforehand so the test sees what the driver unmasks.
struct UartRig : CommRig {
    explicit UartRig(std::uint8_t irq = 4) {
        std::array<PortAddress, 4> table;
        port_load_defaults(table);
        table[0].irq = irq;
        port_apply_addresses(port, table);
        port.pc.master.imr = 0xFF;
        port.pc.slave.imr = 0xFF;
    }
    void start(std::int32_t speed = 19200) {
        port_select_internal(port);
        port_start(port, 1, speed, 0);
    }
    platform::Uart8250& uart() { return uart_at(0x3F8); }
};

TEST(UartLine, ProgramsTheDivisorForTheSpeed) {
    const struct { std::int32_t speed; std::uint16_t divisor; } cases[] = {
        {0, 384}, {-5, 384}, {300, 384}, {2000, 58}, {2400, 48}, {33600, 3},
        {57600, 2}, {115200, 1}, {200000, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        UartRig rig;
        rig.start(c.speed);
        EXPECT_EQ(c.divisor, rig.uart().divisor);
        EXPECT_EQ(0x03, rig.uart().lcr);      // 8 data bits, no parity, 1 stop bit, DLAB off
    }
}

TEST(UartLine, ProgramsTheLineControlValue) {
    const struct { std::uint8_t data; char parity; std::uint8_t stop; std::uint8_t lcr; } cases[] = {
        {8, 'N', 1, 0x03}, {7, 'E', 1, 0x1A}, {7, 'e', 1, 0x1A}, {9, 'N', 1, 0x03},
        {4, 'N', 1, 0x03}, {5, 'O', 2, 0x0C}, {6, 'M', 1, 0x29}, {8, 's', 2, 0x3F},
        {8, 'X', 1, 0x03}, {8, 'N', 3, 0x03},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.data) + c.parity + std::to_string(c.stop));
        UartRig rig;
        rig.start();
        uart_set_line(rig.port.uart, 1, 2400, c.data, c.parity, c.stop);
        EXPECT_EQ(c.lcr, rig.uart().lcr);
        EXPECT_EQ(48, rig.uart().divisor);
    }
}

TEST(UartOpen, EnablesTheUartAndItsInterruptLine) {
    const struct {
        std::uint8_t irq;
        std::uint8_t vector;
        std::uint8_t master_mask;
        std::uint8_t slave_mask;
        std::vector<std::uint16_t> eoi_ports;
    } cases[] = {
        {4, 0x0C, 0xEF, 0xFF, {0x20}},
        {3, 0x0B, 0xF7, 0xFF, {0x20}},
        {9, 0x71, 0xFB, 0xFD, {0x20, 0xA0}},
        {15, 0x77, 0xFB, 0x7F, {0x20, 0xA0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.irq));
        UartRig rig(c.irq);
        platform::FarPtr before = platform::cpu_get_vector(rig.port.pc.cpu, c.vector);
        rig.start();
        EXPECT_TRUE(rig.port.state.open_ok);
        EXPECT_EQ(0x0D, rig.uart().ier);
        EXPECT_EQ(0x0B, rig.uart().mcr);
        EXPECT_EQ(rig.port.uart.handler, platform::cpu_get_vector(rig.port.pc.cpu, c.vector));
        EXPECT_EQ(c.master_mask, rig.port.pc.master.imr);
        EXPECT_EQ(c.slave_mask, rig.port.pc.slave.imr);

        // Every end of interrupt the handler sends goes to the controllers
        // the port's IRQ passes through.
        rig.port.pc.log_io = true;
        rig.pc.line.send_from_caller("x");
        EXPECT_TRUE(port_ready(rig.port));
        std::vector<std::uint16_t> eois;
        for (const IoAccess& a : rig.port.pc.io_log)
            if (a.write && a.value == 0x20 && (a.port == 0x20 || a.port == 0xA0)) eois.push_back(a.port);
        ASSERT_FALSE(eois.empty());
        for (std::size_t i = 0; i < eois.size(); ++i) EXPECT_EQ(c.eoi_ports[i % c.eoi_ports.size()], eois[i]);
        EXPECT_EQ(0, rig.port.pc.master.isr);
        EXPECT_EQ(0, rig.port.pc.slave.isr);

        // Closing puts back what was there, but leaves DTR and RTS up.
        uart_close(rig.port.uart, 1);
        EXPECT_EQ(before, platform::cpu_get_vector(rig.port.pc.cpu, c.vector));
        EXPECT_EQ(0xFF, rig.port.pc.slave.imr);
        EXPECT_EQ(c.irq < 8 ? 0xFF : 0xFB, rig.port.pc.master.imr);
        EXPECT_EQ(0x0B, rig.uart().mcr);
    }
}

TEST(UartOpen, RefusesPortsThatCannotBeOpened) {
    const struct {
        const char* name;
        std::uint8_t port;
        bool no_reset;
        std::uint16_t base = 0;     // PORT1's address, when not the default
    } cases[] = {
        {"port 0", 0, false},
        {"port 5", 5, false},
        {"no address configured (NORESET)", 1, true},
        // Registers past FFFFh: they would wrap round to other ports (an
        // interrupt handler spinning on a modem status nobody clears, or
        // a carrier read from a floating bus).
        {"PORT1 FFFA", 1, false, 0xFFFA},
        {"PORT1 FFFF", 1, false, 0xFFFF},
        // The interrupt controllers' own ports: the card would answer for
        // the controller, and the driver's mask writes would go to it.
        {"PORT1 20", 1, false, 0x20},
        {"PORT1 21", 1, false, 0x21},
        {"PORT1 A0", 1, false, 0xA0},
        {"PORT1 A1", 1, false, 0xA1},
        {"PORT1 19 (its last register at 20h)", 1, false, 0x19},
        {"PORT1 9A (its last register at A1h)", 1, false, 0x9A},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommRig rig;
        if (!c.no_reset) {
            std::array<PortAddress, 4> table;
            port_load_defaults(table);
            if (c.base) table[0].base = c.base;
            port_apply_addresses(rig.port, table);
        }
        port_select_internal(rig.port);
        port_start(rig.port, c.port, 2400, 0);
        EXPECT_FALSE(rig.port.state.open_ok);
        // Safe to use, and the session sees no caller.
        rig.pc.line.send_from_caller("abc");
        EXPECT_FALSE(port_carrier(rig.port));
        EXPECT_FALSE(port_ready(rig.port));
        EXPECT_EQ(0, port_receive(rig.port));
        port_send(rig.port, 'Q');
        EXPECT_EQ("", rig.sent());
    }
}

// Next to the controllers, with no register on theirs: usable.
TEST(UartOpen, PortsBesideTheInterruptControllersOpen) {
    for (std::uint16_t base : {0x18, 0x22, 0x98, 0xA2}) {
        SCOPED_TRACE(base);
        CommRig rig;
        std::array<PortAddress, 4> table;
        port_load_defaults(table);
        table[0].base = base;
        port_apply_addresses(rig.port, table);
        port_select_internal(rig.port);
        port_start(rig.port, 1, 2400, 0);
        EXPECT_TRUE(rig.port.state.open_ok);
        rig.pc.line.send_from_caller("a");
        EXPECT_TRUE(port_carrier(rig.port));
        EXPECT_TRUE(port_ready(rig.port));
    }
}

TEST(UartOpen, TheHighestPortWhoseRegistersAllFitOpens) {
    CommRig rig;
    std::array<PortAddress, 4> table;
    port_load_defaults(table);
    table[0].base = 0xFFF8;
    port_apply_addresses(rig.port, table);
    port_select_internal(rig.port);
    port_start(rig.port, 1, 2400, 0);
    EXPECT_TRUE(rig.port.state.open_ok);
    EXPECT_TRUE(port_carrier(rig.port));
}

TEST(UartOpen, SecondOpenOfAnOpenPortFails) {
    UartRig rig;
    rig.start();
    EXPECT_FALSE(uart_open(rig.port.uart, 1, 2048, 2048));
    // The port layer closes everything first, so opening again works.
    port_open(rig.port, 1);
    EXPECT_TRUE(rig.port.state.open_ok);
}

TEST(UartRings, KeepTheFirst2048BytesAndDropTheRest) {
    UartRig rig;
    rig.start();
    std::string arrived;
    for (int i = 0; i < 3000; ++i) arrived.push_back(static_cast<char>(i * 7 + i / 256));
    rig.pc.line.send_from_caller(arrived);

    EXPECT_TRUE(port_ready(rig.port));
    const UartPort& u = rig.port.uart.ports[0];
    EXPECT_EQ(IN_FULL | IN_OVERRUN | OUT_EMPTY, u.status);
    std::string got;
    while (port_ready(rig.port)) got.push_back(static_cast<char>(port_receive(rig.port)));
    EXPECT_EQ(arrived.substr(0, 2048), got);
    EXPECT_EQ(IN_EMPTY | OUT_EMPTY, u.status);

    // An empty ring reads 0 and stays as it is.
    EXPECT_EQ(0, port_receive(rig.port));
    EXPECT_EQ(IN_EMPTY | OUT_EMPTY, u.status);

    // The ring takes bytes again, wrapping round.
    rig.pc.line.send_from_caller("after");
    got.clear();
    while (port_ready(rig.port)) got.push_back(static_cast<char>(port_receive(rig.port)));
    EXPECT_EQ("after", got);
}

TEST(UartRings, BytesArriveInOrderHoweverTheyAreSplit) {
    const std::string answer = "RIPSCRIP015400";
    for (std::size_t cut = 0; cut <= answer.size(); ++cut) {
        SCOPED_TRACE(cut);
        UartRig rig;
        rig.start();
        std::string got;
        rig.pc.line.send_from_caller(answer.substr(0, cut));
        if (port_ready(rig.port)) got.push_back(static_cast<char>(port_receive(rig.port)));
        rig.pc.line.send_from_caller(answer.substr(cut));
        while (port_ready(rig.port)) got.push_back(static_cast<char>(port_receive(rig.port)));
        EXPECT_EQ(answer, got);
    }
}

TEST(UartSend, SendsThroughTheHandlerAndDropsWithoutCarrier) {
    UartRig rig;
    rig.start();
    for (char c : std::string("Hello\r\n")) port_send(rig.port, static_cast<std::uint8_t>(c));
    EXPECT_EQ("Hello\r\n", rig.sent());
    EXPECT_EQ(IN_EMPTY | OUT_EMPTY, rig.port.uart.ports[0].status);
    EXPECT_EQ(0x0D, rig.uart().ier);   // transmit interrupt off again once the ring is empty
    EXPECT_TRUE(port_carrier(rig.port));

    rig.pc.line.up = false;
    EXPECT_FALSE(port_carrier(rig.port));
    port_send(rig.port, 'X');
    EXPECT_EQ("Hello\r\n", rig.sent());
}

TEST(UartHandler, ClearsLineStatusAndKeepsReceiving) {
    UartRig rig;
    rig.start();
    rig.uart().lsr |= platform::LSR_OE;
    rig.pc.line.send_from_caller("ok");
    std::string got;
    while (port_ready(rig.port)) got.push_back(static_cast<char>(port_receive(rig.port)));
    EXPECT_EQ("ok", got);
    EXPECT_EQ(0, rig.uart().lsr & platform::LSR_ERRORS);
}

TEST(UartHandler, ServesAUartWithItsFifosLeftOn) {
    UartRig rig;
    rig.uart().fifo_enabled = true;
    rig.start();
    rig.pc.line.send_from_caller("fifo");
    std::string got;
    while (port_ready(rig.port)) got.push_back(static_cast<char>(port_receive(rig.port)));
    EXPECT_EQ("fifo", got);
    port_send(rig.port, '!');
    EXPECT_EQ("!", rig.sent());
}

// However the card answers, one interrupt is served in a bounded number
// of passes: a port whose address is changed under the open driver (its
// modem status then read from nowhere, never cleared) cannot hang it.
TEST(UartHandler, NeverSpinsOnAnInterruptThatCannotBeCleared) {
    UartRig rig;
    rig.start();
    // A card at FFFAh with a modem status change waiting: its MSR would
    // be at 10000h, which wraps round to port 0, where nothing answers.
    platform::pc_fit_serial(rig.port.pc, 0xFFFA, 4);
    platform::SerialCard* card = platform::pc_serial_at(rig.port.pc, 0xFFFA);
    ASSERT_NE(nullptr, card);
    card->uart.ier = 0x08;
    card->uart.msr = 0x01;
    rig.port.uart.table[0].base = 0xFFFA;
    ::alarm(20);
    uart_interrupt(rig.port.uart);
    ::alarm(0);
    SUCCEED();
}

// The controller answers only a rising interrupt line, and the UART keeps
// its line up for as long as it has something to report. A handler that
// ended with a received byte still waiting would never hear from the port
// again: the caller's later bytes would not arrive and uart_write would
// wait for room for ever. However much the caller has sent at once, one
// interrupt takes it all in (the ring keeps the first 2048 bytes, as
// ever) and the port goes on working.
TEST(UartHandler, AFloodOfInputNeverLosesTheInterrupt) {
    for (int flood : {4096, 16384, 16385, 50000}) {
        SCOPED_TRACE(flood);
        UartRig rig;
        rig.start();
        std::string arrived;
        for (int i = 0; i < flood; ++i) arrived.push_back(static_cast<char>(i * 13 + i / 251));
        rig.pc.line.send_from_caller(arrived);

        std::string got;
        for (int step = 0; step < 4096 && port_ready(rig.port); ++step)
            got.push_back(static_cast<char>(port_receive(rig.port)));
        EXPECT_EQ(arrived.substr(0, 2048), got);
        EXPECT_EQ(0u, rig.pc.line.available());
        EXPECT_FALSE(platform::uart_interrupt_line(rig.uart()));

        // Received bytes still come in.
        rig.pc.line.send_from_caller("after");
        got.clear();
        for (int step = 0; step < 100 && port_ready(rig.port); ++step)
            got.push_back(static_cast<char>(port_receive(rig.port)));
        EXPECT_EQ("after", got);

        // Written bytes still go out, and the writer always finds room: a
        // full output ring here is a wait that would never end.
        std::string reply;
        for (int i = 0; i < 3000; ++i) reply.push_back(static_cast<char>('a' + i % 26));
        for (char c : reply) {
            if (rig.port.uart.ports[0].status & OUT_FULL) break;
            uart_write(rig.port.uart, 1, static_cast<std::uint8_t>(c));
        }
        EXPECT_EQ(reply, rig.sent()) << "uart_write would have waited for ever";
    }
}

// A modem whose carrier, while it flaps, changes at every `period`-th look
// the UART takes at it (the first change at the first look): a modem
// status change that reading MSR clears, only for it to come back. It
// settles after `settle_after` looks, so a handler that kept serving it
// would still end.
struct FlappingModem final : platform::Line {
    int period = 1;
    bool flapping = false;
    long looks = 0;
    long settle_after = 1'000'000;
    bool carrier() override {
        if (!flapping) return true;
        ++looks;
        return looks >= settle_after || ((looks + period - 1) / period) % 2 == 0;
    }
    std::size_t available() override { return 0; }
    int read_byte() override { return -1; }
    void write(std::string_view) override {}
    void flush() override {}
};

// Received data is served to the end, but status changes that keep coming
// back still end the handler, even when two ports report them in turn (so
// never the same one twice running).
TEST(UartHandler, TakesAllDataInYetLeavesStatusChangesThatKeepComingBack) {
    UartRig rig;
    rig.start();
    // Each round of the handler looks at port 2's modem three times (IIR,
    // MSR, then IIR finding nothing) and at port 3's twice (IIR, MSR):
    // changing at each round's first look, they report in turn.
    FlappingModem modem2, modem3;
    modem2.period = 3;
    modem3.period = 2;
    rig.uart_at(0x2F8).line = &modem2;
    rig.uart_at(0x3E8).line = &modem3;
    ASSERT_TRUE(uart_open(rig.port.uart, 2, 16, 16));
    ASSERT_TRUE(uart_open(rig.port.uart, 3, 16, 16));

    std::string arrived;
    for (int i = 0; i < 20000; ++i) arrived.push_back(static_cast<char>(i % 253));
    rig.pc.line.send_from_caller(arrived);
    // As the processor enters the handler: interrupts off.
    platform::pc_disable_interrupts(rig.port.pc);
    modem2.flapping = modem3.flapping = true;
    uart_interrupt(rig.port.uart);

    EXPECT_GT(modem2.looks, 100);
    EXPECT_GT(modem3.looks, 100);
    EXPECT_LT(modem2.looks, modem2.settle_after);
    EXPECT_LT(modem3.looks, modem3.settle_after);
    EXPECT_EQ(0u, rig.pc.line.available());
    EXPECT_FALSE(platform::uart_interrupt_line(rig.uart()));
    modem2.flapping = modem3.flapping = false;
    std::string got;
    while (uart_input_waiting(rig.port.uart, 1))
        got.push_back(static_cast<char>(uart_read(rig.port.uart, 1)));
    EXPECT_EQ(arrived.substr(0, 2048), got);
}

TEST(UartHandler, WaitsWhileInterruptsAreDisabled) {
    UartRig rig;
    rig.start();
    platform::pc_disable_interrupts(rig.port.pc);
    rig.pc.line.send_from_caller("z");
    platform::pc_service(rig.port.pc);
    EXPECT_FALSE(uart_input_waiting(rig.port.uart, 1));
    platform::pc_enable_interrupts(rig.port.pc);
    EXPECT_TRUE(uart_input_waiting(rig.port.uart, 1));
    EXPECT_EQ('z', uart_read(rig.port.uart, 1));
}

}  // namespace
}  // namespace comm
