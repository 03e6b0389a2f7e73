// The emulated PC's serial hardware: the 8250 register model, the 8259
// pair and interrupt delivery, as a driver sees them through port I/O.
#include <gtest/gtest.h>

#include "platform/pc_machine.h"
#include "platform/testing/fake_line.h"

namespace platform {
namespace {

using testing::FakeLine;

constexpr std::uint16_t COM1 = 0x3F8;

struct Machine {
    FakeLine line;
    PcMachine pc{line};
    std::vector<std::uint8_t> handled;      // IIR seen by each delivery

    Machine() {
        pc_fit_serial(pc, COM1, 4);
        pc_connect_line(pc, COM1);
    }
    std::uint8_t in(std::uint16_t offset) { return pc_in(pc, COM1 + offset); }
    void out(std::uint16_t offset, std::uint8_t v) { pc_out(pc, COM1 + offset, v); }
    // A handler on `vector` that notes the IIR, takes a byte when there is
    // one and ends the interrupt.
    void install(std::uint8_t vector, bool slave = false) {
        FarPtr entry = cpu_add_code(pc.cpu, [this, slave](Registers&) {
            std::uint8_t iir = in(UART_IIR);
            handled.push_back(iir);
            if (iir == 0x04) in(UART_RBR);
            pc_out(pc, PIC_MASTER, PIC_EOI);
            if (slave) pc_out(pc, PIC_SLAVE, PIC_EOI);
        });
        cpu_set_vector(pc.cpu, vector, entry);
    }
};

TEST(PcBus, AnAddressWithNoDeviceReadsFF) {
    Machine m;
    for (std::uint16_t port : {0x000, 0x006, 0x2F8, 0x2FE, 0x3E8, 0x400, 0xFFFF}) {
        SCOPED_TRACE(port);
        pc_out(m.pc, port, 0x12);
        EXPECT_EQ(0xFF, pc_in(m.pc, port));
    }
}

// Whichever device an access went to last, the next reaches the one that
// answers its port: the first card fitted where two overlap, a controller
// among a card's ports, a card whose last ports wrap round to port 0.
TEST(PcBus, EachPortReachesItsDeviceWhateverWasReachedBefore) {
    FakeLine line;
    PcMachine pc{line};
    pc_fit_serial(pc, 0x3F8, 4);
    pc_fit_serial(pc, 0x3FC, 3);                    // 3FCh-3FFh answer to 3F8h's card
    pc_fit_serial(pc, 0x01C, 5);                    // 20h-21h answer to the master
    pc_fit_serial(pc, 0xFFFA, 7);                   // its scratch register is at 1
    const struct { std::uint16_t port; std::uint8_t value; } writes[] = {
        {0x3FF, 0xA1}, {0x403, 0xB1}, {0x023, 0xC1}, {0x001, 0xD1},
    };
    for (const auto& w : writes) pc_out(pc, w.port, w.value);
    const struct { std::uint16_t port; std::uint8_t want; } reads[] = {
        {0x3FF, 0xA1}, {0x403, 0xB1}, {0x3FF, 0xA1}, {0x403, 0xB1},
        {0x023, 0xC1}, {0x021, 0xB8}, {0x023, 0xC1},
        {0xFFFA + UART_LCR, 0x00}, {0x001, 0xD1}, {0x3FF, 0xA1},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(r.port);
        EXPECT_EQ(r.want, pc_in(pc, r.port));
    }
}

TEST(Uart8250, DivisorLatchSharesTheFirstTwoOffsets) {
    Machine m;
    m.out(UART_IER, 0x05);
    m.out(UART_LCR, 0x83);
    m.out(UART_RBR, 0x34);
    m.out(UART_IER, 0x12);
    EXPECT_EQ(0x34, m.in(UART_RBR));
    EXPECT_EQ(0x12, m.in(UART_IER));
    m.out(UART_LCR, 0x03);
    EXPECT_EQ(0x1234, m.pc.serial[0].uart.divisor);
    EXPECT_EQ(0x05, m.in(UART_IER));
    EXPECT_EQ("", m.line.sent);
}

TEST(Uart8250, IdentifiesInterruptsByPriority) {
    Machine m;
    Uart8250& u = m.pc.serial[0].uart;
    m.in(UART_MSR);                                // the carrier's deltas seen
    EXPECT_EQ(0x01, m.in(UART_IIR));
    m.out(UART_IER, 0x0F);                         // transmit empty raised
    m.line.up = false;                             // modem status change
    m.line.send_from_caller("a");                  // data
    u.lsr |= LSR_OE;                               // line status
    EXPECT_EQ(0x06, m.in(UART_IIR));
    EXPECT_EQ(LSR_OE | LSR_DR | LSR_THRE | LSR_TEMT, m.in(UART_LSR));
    EXPECT_EQ(0x04, m.in(UART_IIR));
    EXPECT_EQ('a', m.in(UART_RBR));
    EXPECT_EQ(0x02, m.in(UART_IIR));               // and reading it cleared it
    EXPECT_EQ(0x00, m.in(UART_IIR));
    EXPECT_EQ(MSR_DCTS | MSR_DDSR | MSR_DDCD, m.in(UART_MSR));
    EXPECT_EQ(0x01, m.in(UART_IIR));
    EXPECT_EQ(0x00, m.in(UART_MSR));
}

TEST(Uart8250, TransmitsAtOnceAndRaisesTransmitEmptyAgain) {
    Machine m;
    m.out(UART_IER, IER_THRE);
    EXPECT_EQ(0x02, m.in(UART_IIR));
    EXPECT_EQ(0x01, m.in(UART_IIR));
    m.out(UART_RBR, 'Z');
    EXPECT_EQ("Z", m.line.sent);
    EXPECT_EQ(LSR_THRE | LSR_TEMT, m.in(UART_LSR) & (LSR_THRE | LSR_TEMT));
    EXPECT_EQ(0x02, m.in(UART_IIR));
    // Turning the transmit interrupt off and on raises it again.
    m.out(UART_IER, 0);
    m.out(UART_IER, IER_THRE);
    EXPECT_EQ(0x02, m.in(UART_IIR));
}

TEST(Uart8250, ModemStatusFollowsTheLine) {
    Machine m;
    EXPECT_EQ(MSR_DCD | MSR_DSR | MSR_CTS | MSR_DDCD | MSR_DDSR | MSR_DCTS, m.in(UART_MSR));
    EXPECT_EQ(MSR_DCD | MSR_DSR | MSR_CTS, m.in(UART_MSR));
    m.line.up = false;
    EXPECT_EQ(MSR_DDCD | MSR_DDSR | MSR_DCTS, m.in(UART_MSR));
    // A card the line is not connected to has no carrier.
    pc_fit_serial(m.pc, 0x2F8, 3);
    EXPECT_EQ(0, pc_in(m.pc, 0x2F8 + UART_MSR) & MSR_DCD);
}

TEST(Uart8250, TakesTheNextByteOnlyWhenTheBufferIsFree) {
    Machine m;
    m.line.send_from_caller("ab");
    pc_service(m.pc);
    EXPECT_EQ(1u, m.line.available());
    EXPECT_EQ('a', m.in(UART_RBR));
    EXPECT_EQ(LSR_DR, m.in(UART_LSR) & LSR_DR);
    EXPECT_EQ('b', m.in(UART_RBR));
    EXPECT_EQ(0, m.in(UART_LSR) & LSR_DR);
}

TEST(Pic8259, DeliversOnlyUnmaskedWithInterruptsEnabledAndOnePerEdge) {
    Machine m;
    m.install(0x0C);
    m.out(UART_IER, IER_DATA);
    m.out(UART_MCR, MCR_DTR | MCR_RTS | MCR_OUT2);
    pc_out(m.pc, PIC_MASTER + 1, 0xFF);

    m.line.send_from_caller("x");
    pc_service(m.pc);
    EXPECT_TRUE(m.handled.empty());              // masked: latched, not delivered
    EXPECT_EQ(0x10, pc_in(m.pc, PIC_MASTER));    // IRR

    pc_disable_interrupts(m.pc);
    pc_out(m.pc, PIC_MASTER + 1, 0xEF);
    EXPECT_TRUE(m.handled.empty());              // the processor has them off
    pc_enable_interrupts(m.pc);
    EXPECT_EQ((std::vector<std::uint8_t>{0x04}), m.handled);
    EXPECT_EQ(0, m.pc.master.isr);
    pc_service(m.pc);
    EXPECT_EQ(1u, m.handled.size());
}

TEST(Pic8259, WithoutOut2TheUartDoesNotInterrupt) {
    Machine m;
    m.install(0x0C);
    pc_out(m.pc, PIC_MASTER + 1, 0xEF);
    m.out(UART_IER, IER_DATA);
    m.out(UART_MCR, MCR_DTR | MCR_RTS);
    m.line.send_from_caller("x");
    pc_service(m.pc);
    EXPECT_TRUE(m.handled.empty());
}

TEST(Pic8259, SlaveInterruptsPassThroughTheCascade) {
    Machine m;
    pc_fit_serial(m.pc, COM1, 9);
    m.install(0x71, true);
    m.out(UART_IER, IER_DATA);
    m.out(UART_MCR, MCR_OUT2);
    pc_out(m.pc, PIC_MASTER + 1, 0xFF);
    pc_out(m.pc, PIC_SLAVE + 1, 0xFD);
    m.line.send_from_caller("x");
    pc_service(m.pc);
    EXPECT_TRUE(m.handled.empty());              // the cascade is masked
    pc_out(m.pc, PIC_MASTER + 1, 0xFB);
    EXPECT_EQ((std::vector<std::uint8_t>{0x04}), m.handled);
    EXPECT_EQ(0, m.pc.master.isr);
    EXPECT_EQ(0, m.pc.slave.isr);
}

TEST(Pic8259, AnInterruptInServiceHoldsBackTheNextUntilItsEnd) {
    Pic8259 pic;
    pic.imr = 0;
    pic_set_line(pic, 4, true);
    pic_set_line(pic, 3, true);
    EXPECT_EQ(3, pic_pending(pic));
    pic_acknowledge(pic, 3);
    EXPECT_EQ(-1, pic_pending(pic));
    pic_write(pic, 0, PIC_EOI);
    EXPECT_EQ(4, pic_pending(pic));
    // A level that stays high is no new request.
    pic_acknowledge(pic, 4);
    pic_write(pic, 0, PIC_EOI);
    pic_set_line(pic, 4, true);
    EXPECT_EQ(-1, pic_pending(pic));
    // A request that goes away before it is taken lapses.
    pic_set_line(pic, 3, false);
    pic_set_line(pic, 3, true);
    pic_acknowledge(pic, 3);
    pic_set_line(pic, 4, false);
    pic_set_line(pic, 4, true);
    pic_set_line(pic, 4, false);
    pic_write(pic, 0, PIC_EOI);
    EXPECT_EQ(-1, pic_pending(pic));
}

TEST(Pic8259, NestsAboveWhatIsInServiceAndEndsTheHighestFirst) {
    Pic8259 pic;
    pic.imr = 0;
    pic_set_line(pic, 4, true);
    pic_acknowledge(pic, 4);
    pic_set_line(pic, 6, true);
    EXPECT_EQ(-1, pic_pending(pic));                // below the one in service
    pic_set_line(pic, 1, true);
    EXPECT_EQ(1, pic_pending(pic));                 // above it: nests
    pic_acknowledge(pic, 1);
    EXPECT_EQ(0x12, pic.isr);
    pic_write(pic, 0, PIC_EOI);
    EXPECT_EQ(0x10, pic.isr);                       // IRQ 1 ended first
    pic.imr = 0x40;
    pic_write(pic, 0, PIC_EOI);
    EXPECT_EQ(-1, pic_pending(pic));                // 6 is masked
    pic.imr = 0;
    EXPECT_EQ(6, pic_pending(pic));
}

// Two cards on one IRQ (COM1 and COM3 on IRQ 4), and a card rewired.
TEST(PcBus, CardsOnOneIrqHoldItTogetherAndARewiredCardMovesItsLine) {
    Machine m;
    constexpr std::uint16_t COM3 = 0x3E8;
    pc_fit_serial(m.pc, COM3, 4);
    m.install(0x0C);
    const auto raise = [&m](std::uint16_t base, bool transmit) {
        pc_out(m.pc, base + UART_MCR, MCR_OUT2);
        pc_out(m.pc, base + UART_IER, transmit ? IER_THRE : 0);
    };
    pc_disable_interrupts(m.pc);
    pc_out(m.pc, PIC_MASTER + 1, 0xE7);             // IRQ 3 and 4 let through
    raise(COM1, true);
    raise(COM3, true);
    EXPECT_EQ(0x10, m.pc.master.irr);
    raise(COM1, false);
    EXPECT_EQ(0x10, m.pc.master.irr);               // COM3 still holds IRQ 4
    raise(COM3, false);
    EXPECT_EQ(0, m.pc.master.irr);                  // the request lapsed
    raise(COM3, true);
    EXPECT_EQ(0x10, m.pc.master.irr);
    pc_fit_serial(m.pc, COM3, 3);                   // rewired: 4 falls, 3 rises
    pc_service(m.pc);
    EXPECT_EQ(0x08, m.pc.master.irr);
    EXPECT_EQ(0x08, m.pc.master.lines);
}

// The register at a constant offset from a base, reached as pc_in_at and
// pc_out_at reach it.
std::uint8_t in_at(PcMachine& pc, std::uint16_t base, unsigned offset) {
    switch (offset) {
    case 0: return pc_in_at<0>(pc, base);
    case 1: return pc_in_at<1>(pc, base);
    case 2: return pc_in_at<2>(pc, base);
    case 3: return pc_in_at<3>(pc, base);
    case 4: return pc_in_at<4>(pc, base);
    case 5: return pc_in_at<5>(pc, base);
    case 6: return pc_in_at<6>(pc, base);
    default: return pc_in_at<7>(pc, base);
    }
}

void out_at(PcMachine& pc, std::uint16_t base, unsigned offset, std::uint8_t v) {
    switch (offset) {
    case 0: return pc_out_at<0>(pc, base, v);
    case 1: return pc_out_at<1>(pc, base, v);
    case 2: return pc_out_at<2>(pc, base, v);
    case 3: return pc_out_at<3>(pc, base, v);
    case 4: return pc_out_at<4>(pc, base, v);
    case 5: return pc_out_at<5>(pc, base, v);
    case 6: return pc_out_at<6>(pc, base, v);
    default: return pc_out_at<7>(pc, base, v);
    }
}

// The last card's registers are reached straight, and only an access that
// can move its interrupt output looks at it again. A machine that logs
// every access goes the long way, looking after each one: run side by
// side through a long mixed script (registers read and written with any
// value, bytes arriving, the carrier going and coming back, the mask, the
// interrupt flag, ends of interrupt), the two must agree at every step on
// what is read, what is sent, what the handler sees and the controller's
// state, and the card's output as the controller has it must be its own.
TEST(PcBus, TheShortWayToARegisterMatchesTheLongWayStepByStep) {
    Machine fast, slow;
    slow.pc.log_io = true;
    for (Machine* m : {&fast, &slow}) {
        FarPtr entry = cpu_add_code(m->pc.cpu, [m](Registers&) {
            const std::uint8_t iir = m->in(UART_IIR);
            m->handled.push_back(iir);
            if ((iir & 0x0F) == 0x04) m->handled.push_back(m->in(UART_RBR));
            if ((iir & 0x0F) == 0x06) m->handled.push_back(m->in(UART_LSR));
            if ((iir & 0x0F) == 0x00) m->handled.push_back(m->in(UART_MSR));
            pc_out(m->pc, PIC_MASTER, PIC_EOI);
        });
        cpu_set_vector(m->pc.cpu, 0x0C, entry);
        pc_out(m->pc, PIC_MASTER + 1, 0xEF);
    }
    std::uint32_t seed = 12345;
    const auto next = [&seed](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int step = 0; step < 20000; ++step) {
        SCOPED_TRACE(step);
        const unsigned what = next(16), offset = next(8);
        const auto value = static_cast<std::uint8_t>(next(256));
        std::uint8_t got[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            Machine& m = i == 0 ? fast : slow;
            if (what < 5) got[i] = step % 2 ? in_at(m.pc, COM1, offset) : m.in(offset);
            else if (what < 8) step % 2 ? out_at(m.pc, COM1, offset, value) : m.out(offset, value);
            else if (what == 8) m.out(UART_MCR, static_cast<std::uint8_t>((value & 0x0F) | MCR_OUT2));
            else if (what == 9) m.out(UART_IER, value & 0x0F);
            else if (what == 10) m.out(UART_LCR, value & 0x7F);
            else if (what == 11) m.line.send_from_caller(std::string(1 + value % 3, 'a'));
            else if (what == 12 && value < 32) m.line.up = !m.line.up;
            else if (what == 13) value & 1 ? pc_enable_interrupts(m.pc) : pc_disable_interrupts(m.pc);
            else if (what == 14) pc_out(m.pc, PIC_MASTER, PIC_EOI);
            else pc_service(m.pc);
        }
        ASSERT_EQ(got[0], got[1]);
        ASSERT_EQ(fast.handled, slow.handled);
        ASSERT_EQ(fast.line.sent, slow.line.sent);
        ASSERT_EQ(fast.line.incoming, slow.line.incoming);
        ASSERT_EQ(fast.pc.master.irr, slow.pc.master.irr);
        ASSERT_EQ(fast.pc.master.isr, slow.pc.master.isr);
        ASSERT_EQ(fast.pc.master.lines, slow.pc.master.lines);
        const SerialCard& card = fast.pc.serial[0];
        ASSERT_EQ(uart_interrupt_line(card.uart), card.line_up);
        ASSERT_EQ(card.line_up, (fast.pc.master.lines & 0x10) != 0);
    }
    EXPECT_GT(fast.handled.size(), 100u);
}

// A register whose port would pass FFFFh is at the port the number wraps
// round to, whichever card was reached last: there it is another card's.
TEST(PcBus, ARegisterAtABasePastFfffIsWhereThePortWrapsRound) {
    FakeLine line;
    PcMachine pc{line};
    pc_fit_serial(pc, 0x0001, 3);                   // its registers from port 1
    pc_fit_serial(pc, 0xFFFA, 7);                   // its own end at FFFFh
    SerialCard& low = pc.serial[0];
    SerialCard& high = pc.serial[1];
    pc_out(pc, 0x0001 + UART_LCR, LCR_DLAB);
    pc_out_at<UART_LCR>(pc, 0xFFFA, 0x03);
    pc_out_at<UART_SCR>(pc, 0xFFFA, 0x5A);          // port 1: the low card's divisor
    EXPECT_EQ(0x5A, low.uart.divisor);
    EXPECT_EQ(0, high.uart.scr);
    EXPECT_EQ(0x5A, pc_in_at<UART_SCR>(pc, 0xFFFA));
    EXPECT_EQ(0x03, pc_in_at<UART_LCR>(pc, 0xFFFA));
    pc.log_io = true;
    EXPECT_EQ(0x5A, pc_in_at<UART_SCR>(pc, 0xFFFA));
    EXPECT_EQ(0x03, pc_in_at<UART_LCR>(pc, 0xFFFA));
    EXPECT_EQ((std::vector<IoAccess>{{0x0001, 0x5A, false}, {0xFFFD, 0x03, false}}), pc.io_log);
}

TEST(SoftInt, VectorsHoldFarPointersAndUnusedOnesReturnAtOnce) {
    Machine m;
    Registers r;
    r.ax = 0x1234;
    pc_int(m.pc, 0x60, r);
    EXPECT_EQ(0x1234, r.ax);
    EXPECT_EQ(DUMMY_IRET, cpu_get_vector(m.pc.cpu, 0x60));

    FarPtr entry = cpu_add_code(m.pc.cpu, [](Registers& regs) { regs.ax = 0x5678; });
    cpu_set_vector(m.pc.cpu, 0x60, entry);
    EXPECT_EQ(entry.offset, m.pc.cpu.memory.read_word({0, 0x180}));
    EXPECT_EQ(entry.segment, m.pc.cpu.memory.read_word({0, 0x182}));
    pc_int(m.pc, 0x60, r);
    EXPECT_EQ(0x5678, r.ax);
    EXPECT_TRUE(m.pc.cpu.interrupts_enabled);

    // Pointed elsewhere, or its code taken away, the vector is followed at
    // once, however often it was taken before.
    FarPtr other = cpu_add_code(m.pc.cpu, [](Registers& regs) { regs.ax = 0x9ABC; });
    cpu_set_vector(m.pc.cpu, 0x60, other);
    pc_int(m.pc, 0x60, r);
    EXPECT_EQ(0x9ABC, r.ax);
    cpu_set_vector(m.pc.cpu, 0x60, entry);
    pc_int(m.pc, 0x60, r);
    EXPECT_EQ(0x5678, r.ax);
    cpu_remove_code(m.pc.cpu, entry);
    r.ax = 0;
    pc_int(m.pc, 0x60, r);
    EXPECT_EQ(0, r.ax);
}

}  // namespace
}  // namespace platform
