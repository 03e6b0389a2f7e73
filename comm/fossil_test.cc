// The FOSSIL calls: speed codes, the registers of every call, XFOSSIL, the
// identification copy.
#include <gtest/gtest.h>

#include "comm/fossil.h"
#include "comm/testing/comm_rig.h"

namespace comm {
namespace {

using testing::CommRig;
using testing::Int14Recorder;

// Each speed is set in both forms. Every call is one function-00h call with DX 1. The forms differ
// from 38401 to 76800: standard gives 43h up to 57600 and 63h above, while BNU gives 63h and then
// 83h. Only the BNU form at 38401 and up loads the marker.
TEST(FossilSpeed, StandardAndBnuCodes) {
    const struct {
        std::int32_t speed;
        std::uint8_t standard_al;
        std::uint8_t bnu_al;
        bool bnu_marker;
    } cases[] = {
        {0, 0x03, 0x03, false},      {110, 0x03, 0x03, false},    {150, 0x03, 0x03, false},
        {300, 0x43, 0x43, false},    {600, 0x63, 0x63, false},    {1200, 0x83, 0x83, false},
        {2000, 0x03, 0x03, false},   {2400, 0xA3, 0xA3, false},   {4800, 0xC3, 0xC3, false},
        {9600, 0xE3, 0xE3, false},   {14400, 0x03, 0x03, false},  {19200, 0x03, 0x03, false},
        {28800, 0x23, 0x23, false},  {38400, 0x23, 0x23, false},  {38401, 0x43, 0x63, true},
        {57600, 0x43, 0x63, true},   {57601, 0x63, 0x83, true},   {76800, 0x63, 0x83, true},
        {76801, 0x83, 0x83, true},   {115200, 0x83, 0x83, true},
        // Below 57601 the standard table looks at the low 16 bits only.
        {-65236, 0x43, 0x03, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        for (bool bnu : {false, true}) {
            CommRig rig;
            Int14Recorder rec(rig.port);
            rig.port.state.port_type = PORT_FOSSIL;
            rig.port.state.bnu_fossil = bnu;
            // fossil_port is set directly with no open, so the set-speed call is the only call
            // recorded.
            rig.port.state.fossil_port = 1;
            port_set_speed(rig.port, c.speed);
            ASSERT_EQ(1u, rec.calls.size());
            const platform::Registers& r = rec.calls[0];
            EXPECT_EQ(0x00, r.ah());
            EXPECT_EQ(1, r.dx);
            EXPECT_EQ(bnu ? c.bnu_al : c.standard_al, r.al()) << "bnu " << bnu;
            // Without the marker, BX and CX must stay 0, not hold stray values.
            std::uint16_t marker = bnu && c.bnu_marker ? 0x69DC : 0;
            EXPECT_EQ(marker, r.bx);
            EXPECT_EQ(marker, r.cx);
        }
    }
}

TEST(FossilCalls, LoadTheRegistersOfEachFunction) {
    using platform::Registers;
    // Each expected record has DX 2 and every unnamed register at 0. Comparing whole records shows
    // that a call loads nothing beyond its own registers.
    auto regs = [](std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0, std::uint16_t es = 0,
                   std::uint16_t di = 0) {
        Registers r;
        r.ax = ax;
        r.bx = bx;
        r.cx = cx;
        r.dx = 2;
        r.es = es;
        r.di = di;
        return r;
    };
    const struct {
        const char* name;
        std::function<void(Port&)> call;
        std::vector<Registers> expected;
    } cases[] = {
        {"send", [](Port& p) { fossil_send(p, 'A'); }, {regs(0x0141)}},
        {"carrier", [](Port& p) { fossil_carrier(p); }, {regs(0x0300)}},
        {"ready", [](Port& p) { fossil_ready(p); }, {regs(0x0300)}},
        {"init", [](Port& p) { fossil_init(p); }, {regs(0x0400)}},
        {"deinit", [](Port& p) { fossil_deinit(p); }, {regs(0x0500)}},
        {"purge output", [](Port& p) { fossil_purge_output(p); }, {regs(0x0900)}},
        {"purge input", [](Port& p) { fossil_purge_input(p); }, {regs(0x0A00)}},
        {"info", [](Port& p) { fossil_info(p); },
         {regs(0x1B00, 0, 19, FOSSIL_INFO_BUFFER.segment, FOSSIL_INFO_BUFFER.offset)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommRig rig;
        Int14Recorder rec(rig.port);
        // Port 3 in driver terms, set directly, so no open calls are recorded.
        rig.port.state.fossil_port = 2;
        c.call(rig.port);
        // The whole call list is compared, so each function must make exactly one interrupt call.
        EXPECT_EQ(c.expected, rec.calls);
    }
}

TEST(FossilCalls, ReceiveTakesTheByteOnlyAfterStatusShowsData) {
    CommRig rig;
    Int14Recorder rec(rig.port);
    rec.forward_to_fossil();
    rig.port.state.port_type = PORT_FOSSIL;

    // With nothing waiting, port_ready makes one status call and port_receive another, and no 02h
    // follows.
    EXPECT_FALSE(port_ready(rig.port));
    EXPECT_EQ(0, port_receive(rig.port));
    EXPECT_EQ((std::vector<int>{0x03, 0x03}), rec.functions());

    rig.pc.line.send_from_caller("k");
    rec.calls.clear();
    EXPECT_EQ('k', port_receive(rig.port));
    // Once a byte is waiting, receive uses status then 02h, two calls for one byte.
    EXPECT_EQ((std::vector<int>{0x03, 0x02}), rec.functions());
}

TEST(FossilOpen, InitialisesOrWithXfossilOnlyPurges) {
    const struct {
        bool external;
        std::uint16_t init_answer;
        std::vector<int> open_calls;
        bool open_ok;
        std::size_t speed_calls;
    } cases[] = {
        {false, 0x1954, {0x05, 0x04}, true, 1},
        {false, 0x0000, {0x05, 0x04}, false, 1},
        {true, 0x0000, {0x09, 0x0A}, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.external);
        CommRig rig;
        Int14Recorder rec(rig.port);
        // Only the init reply is changed, so 1954h decides open_ok in the non-external cases.
        rec.answer = [&](platform::Registers& r) {
            if (r.ah() == 0x04) r.ax = c.init_answer;
        };
        rig.port.state.port_type = PORT_FOSSIL;
        rig.port.state.external_fossil = c.external;
        // A normal open sends deinit then init. XFOSSIL sends purge output (09h) then input (0Ah)
        // and reports success whatever init would answer.
        port_open(rig.port, 1);
        EXPECT_EQ(c.open_calls, rec.functions());
        EXPECT_EQ(c.open_ok, rig.port.state.open_ok);
        // Port 1 goes to the driver as DX 0.
        EXPECT_EQ(0, rec.calls[0].dx);
        rec.calls.clear();
        // XFOSSIL makes no set-speed call, while a normal FOSSIL makes one even after a failed
        // init.
        port_set_speed(rig.port, 19200);
        EXPECT_EQ(c.speed_calls, rec.calls.size());
    }
}

// With limit 61, a zero in the first 61 bytes is kept. The 61 x's give 62 bytes whose last is the
// zero, and 70 z's are cut to 62. bnu_fossil is set when the upper-cased copy contains "BNU":
// "bnu" and "BnU" match, while "B N U" does not, and a "BNU" past byte 62 is cut away.
TEST(FossilInfo, CopiesTheIdentificationUpToSixtyTwoBytes) {
    const std::string sixty_one(61, 'x');
    const struct {
        std::string ident;
        std::string text;
        bool bnu;
    } cases[] = {
        {"", std::string(1, '\0'), false},
        {"Emulated FOSSIL", std::string("Emulated FOSSIL") + '\0', false},
        {std::string(60, 'y'), std::string(60, 'y') + '\0', false},
        {sixty_one, sixty_one + '\0', false},
        {std::string(70, 'z'), std::string(62, 'z'), false},
        {"bnu/fossil 1.0", std::string("bnu/fossil 1.0") + '\0', true},
        {"FOSSIL by BnU", std::string("FOSSIL by BnU") + '\0', true},
        {"B N U", std::string("B N U") + '\0', false},
        {std::string(62, '-') + "BNU", std::string(62, '-'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ident);
        CommRig rig;
        rig.port.pc.fossil.ident = c.ident;
        // The old text is replaced entirely, not appended to.
        std::string text = "old";
        port_select_fossil(rig.port, text);
        EXPECT_EQ(c.text, text);
        EXPECT_EQ(PORT_FOSSIL, rig.port.state.port_type);
        EXPECT_EQ(c.bnu, rig.port.state.bnu_fossil);
    }
}

// fossil_port is never set, so the info call uses DX 0.
TEST(FossilInfo, AsksPortZeroAndHandsBackTheBufferFigures) {
    CommRig rig;
    Int14Recorder rec(rig.port);
    rec.forward_to_fossil();
    rig.pc.line.send_from_caller("abc");
    FossilInfo info = fossil_info(rig.port);
    EXPECT_EQ(0, rec.calls[0].dx);
    EXPECT_EQ(2048, info.in_size);
    // The three waiting bytes take 3 of the 2048-byte input buffer, leaving 2045 free.
    EXPECT_EQ(2045, info.in_free);
    EXPECT_EQ(2048, info.out_size);
    EXPECT_EQ(2048, info.out_free);
}

}  // namespace
}  // namespace comm
