// The emulated FOSSIL driver answers the revision-5 functions on the line.
#include <gtest/gtest.h>

#include "platform/pc_machine.h"
#include "platform/testing/fake_line.h"

namespace platform {
namespace {

using testing::FakeLine;

// The fixture puts a fake line under a PcMachine with the FOSSIL driver loaded; call() loads AX,
// BX and CX, raises INT_SERIAL and returns the registers as the driver left them.
struct Fossil {
    FakeLine line;
    PcMachine pc{line};
    Fossil() { pc_load_fossil(pc); }
    Registers call(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0) {
        Registers r;
        r.ax = ax;
        r.bx = bx;
        r.cx = cx;
        pc_int(pc, INT_SERIAL, r);
        return r;
    }
};

TEST(FossilDriver, StatusShowsDataRoomAndCarrier) {
    Fossil f;
    // A fresh fake line has carrier and no input. AH is 20h|40h = 60h and AL is 08h|80h, so 6088h.
    // One waiting byte adds 01h to AH (6188h), and a dropped carrier takes 80h out of AL (6108h).
    EXPECT_EQ(0x6088, f.call(0x0300).ax);
    f.line.send_from_caller("q");
    EXPECT_EQ(0x6188, f.call(0x0300).ax);
    f.line.up = false;
    EXPECT_EQ(0x6108, f.call(0x0300).ax);
}

TEST(FossilDriver, InitialisesSendsAndReceives) {
    Fossil f;
    // Function 04h answers the 1954h signature, with BX holding revision 5 in BH and the highest
    // function, 1Bh, in BL.
    Registers r = f.call(0x0400);
    EXPECT_EQ(0x1954, r.ax);
    EXPECT_EQ(0x051B, r.bx);
    // Function 01h sends AL (41h, 'A') and answers with the status word.
    EXPECT_EQ(0x6088, f.call(0x0141).ax);
    EXPECT_EQ("A", f.line.sent);
    f.line.send_from_caller("zy");
    EXPECT_EQ('z', f.call(0x0200).ax);
    f.call(0x0A00);                 // purge input
    EXPECT_EQ(0x6088, f.call(0x0300).ax);
    f.line.up = false;
    // With the carrier down, function 01h drops the byte, so nothing more is sent.
    f.call(0x0142);
    EXPECT_EQ("A", f.line.sent);
}

TEST(FossilDriver, FillsTheInformationStructureUpToCx) {
    Fossil f;
    // Function 00h stores AL (83h) as the line setting, which the information structure shows at
    // offset 18.
    f.call(0x0083);
    for (std::uint16_t cx : {19, 8, 40}) {
        SCOPED_TRACE(cx);
        // The buffer at 0800:0000 is linear 8000h. Filling 40h bytes of it with EEh shows that the
        // byte at n, just past min(CX, 19), stays untouched.
        std::fill(f.pc.cpu.memory.bytes.begin() + 0x8000, f.pc.cpu.memory.bytes.begin() + 0x8040, 0xEE);
        Registers r;
        r.ax = 0x1B00;
        r.cx = cx;
        r.es = 0x0800;
        pc_int(f.pc, INT_SERIAL, r);
        std::uint16_t n = std::min<std::uint16_t>(cx, 19);
        EXPECT_EQ(n, r.ax);
        const RealMemory& mem = f.pc.cpu.memory;
        FarPtr buf{0x0800, 0};
        EXPECT_EQ(19, mem.read_word(buf, 0));
        EXPECT_EQ(5, mem.read(buf, 2));
        // The identification pointer is stored offset first (bytes 4–5), then segment (bytes 6–7);
        // both fit in even the 8-byte case.
        FarPtr ident{mem.read_word(buf, 6), mem.read_word(buf, 4)};
        EXPECT_EQ(FossilDriver::IDENT_AT, ident);
        EXPECT_EQ('L', mem.read(ident, 0));
        EXPECT_EQ(0xEE, mem.read(buf, n));
        if (n == 19) {
            EXPECT_EQ(2048, mem.read_word(buf, 8));
            EXPECT_EQ(80, mem.read(buf, 16));
            EXPECT_EQ(25, mem.read(buf, 17));
            EXPECT_EQ(0x83, mem.read(buf, 18));
        }
    }
}

}  // namespace
}  // namespace platform
