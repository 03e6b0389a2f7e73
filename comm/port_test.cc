// The port dispatch: each driver, chosen as start-up chooses it, carries
// the caller's bytes both ways over the emulated PC and reports carrier.
#include <gtest/gtest.h>

#include "comm/testing/comm_rig.h"

namespace comm {
namespace {

using testing::CommRig;
using testing::Int14Recorder;

// XFOSSIL is a FOSSIL selection made with external_fossil set beforehand.
enum class Choice { INTERNAL, FOSSIL, XFOSSIL, DIGI };

const char* name_of(Choice c) {
    switch (c) {
    case Choice::INTERNAL: return "internal";
    case Choice::FOSSIL: return "FOSSIL";
    case Choice::XFOSSIL: return "XFOSSIL";
    case Choice::DIGI: return "DIGI";
    }
    return "";
}

// Start-up's port steps for a remote caller on port 1.
void start(CommRig& rig, Choice c, std::int32_t connect, std::int32_t locked = 0) {
    std::array<PortAddress, 4> table;
    port_load_defaults(table);
    port_apply_addresses(rig.port, table);
    std::string text;
    // This flag is set before selection and start, so the XFOSSIL open takes the purge-only path.
    rig.port.state.external_fossil = c == Choice::XFOSSIL;
    if (c == Choice::FOSSIL || c == Choice::XFOSSIL) port_select_fossil(rig.port, text);
    else if (c == Choice::DIGI) port_select_digiboard(rig.port, text);
    else port_select_internal(rig.port);
    port_start(rig.port, 1, connect, locked);
}

std::string receive_all(Port& p) {
    std::string got;
    while (port_ready(p)) got.push_back(static_cast<char>(port_receive(p)));
    return got;
}

const Choice ALL[] = {Choice::INTERNAL, Choice::FOSSIL, Choice::XFOSSIL, Choice::DIGI};

TEST(PortDispatch, EveryDriverCarriesTheCallersBytes) {
    for (Choice c : ALL) {
        SCOPED_TRACE(name_of(c));
        CommRig rig;
        start(rig, c, 38400);
        EXPECT_TRUE(rig.port.state.open_ok);
        EXPECT_TRUE(port_carrier(rig.port));

        // The screen text includes escape sequences and every byte value from 0 to 255. Each byte
        // must reach the caller unchanged through every driver.
        std::string screen = "\x1b[0;30m\r\n\x1b[!";
        for (int i = 0; i < 256; ++i) screen.push_back(static_cast<char>(i));
        for (char ch : screen) port_send(rig.port, static_cast<std::uint8_t>(ch));
        EXPECT_EQ(screen, rig.sent());

        // Before the caller types, ready is false and receive gives 0.
        EXPECT_FALSE(port_ready(rig.port));
        EXPECT_EQ(0, port_receive(rig.port));
        rig.pc.line.send_from_caller("RIPSCRIP015400");
        EXPECT_EQ("RIPSCRIP015400", receive_all(rig.port));
        std::string all_bytes;
        for (int i = 0; i < 256; ++i) all_bytes.push_back(static_cast<char>(i));
        rig.pc.line.send_from_caller(all_bytes);
        EXPECT_EQ(all_bytes, receive_all(rig.port));
    }
}

TEST(PortDispatch, LostCarrierEndsSendingAndIsReported) {
    for (Choice c : ALL) {
        SCOPED_TRACE(name_of(c));
        CommRig rig;
        start(rig, c, 2400);
        rig.pc.line.send_from_caller("typed ahead");
        // The line drops while typed-ahead input is still waiting, so pending input does not keep
        // carrier up.
        rig.pc.line.up = false;
        EXPECT_FALSE(port_carrier(rig.port));
        port_send(rig.port, 'x');
        // The send gives up during its carrier wait, so nothing reaches the caller.
        EXPECT_EQ("", rig.sent());
    }
}

// The caller's line itself has the last word on carrier: once it has
// ended, no driver's emulated card can say the caller is still there.
TEST(PortDispatch, TheCallersLineEndingIsCarrierLossForEveryDriver) {
    for (Choice c : ALL) {
        SCOPED_TRACE(name_of(c));
        CommRig rig;
        start(rig, c, 38400);
        // Carrier is checked as up first, so the later false comes from the line ending alone.
        ASSERT_TRUE(port_carrier(rig.port));
        rig.pc.line.up = false;
        EXPECT_FALSE(port_carrier(rig.port));
    }
}

TEST(PortDispatch, PortOneIsDriverPortZero) {
    CommRig rig;
    Int14Recorder rec(rig.port);
    rec.forward_to_fossil();
    start(rig, Choice::FOSSIL, 2400);
    // Port 1 in the port layer becomes driver port 0 for both FOSSIL and DigiBoard.
    EXPECT_EQ(1, rig.port.state.port);
    EXPECT_EQ(0, rig.port.state.fossil_port);
    for (const platform::Registers& r : rec.calls) EXPECT_EQ(0, r.dx);

    CommRig digi;
    start(digi, Choice::DIGI, 2400);
    EXPECT_EQ(0, digi.port.state.digi_port);

    CommRig internal;
    start(internal, Choice::INTERNAL, 2400);
    EXPECT_EQ(1, internal.port.state.port);
    // Only the card at the first default address (3F8h, port 1) carries the caller's line, and the
    // card at 2F8h gets none.
    EXPECT_EQ(&internal.pc.line, internal.uart_at(0x3F8).line);
    EXPECT_EQ(nullptr, internal.uart_at(0x2F8).line);
}

TEST(PortStart, LockedSpeedWinsOverTheConnectSpeed) {
    // The divisor is 115200 / speed, so 2400 gives 48 and a locked 19200 gives 6. With both speeds
    // 0, the test expects 384.
    const struct { std::int32_t connect, locked; std::uint16_t divisor; } cases[] = {
        {2400, 0, 48}, {2400, 19200, 6}, {0, 0, 384},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.connect) + " locked " + std::to_string(c.locked));
        CommRig rig;
        start(rig, Choice::INTERNAL, c.connect, c.locked);
        EXPECT_EQ(c.divisor, rig.uart_at(0x3F8).divisor);
    }
}

TEST(PortStart, ConfiguredAddressesPlaceTheSerialCard) {
    CommRig rig;
    std::array<PortAddress, 4> table;
    port_load_defaults(table);
    // Port 2 is moved to 2E0h on IRQ 10, and the open uses this entry, not the default.
    table[1] = {0x2E0, 10};
    port_apply_addresses(rig.port, table);
    port_select_internal(rig.port);
    port_start(rig.port, 2, 9600, 0);
    EXPECT_TRUE(rig.port.state.open_ok);
    // IRQ 10 is served through vector 72h, where the internal driver's handler must now be.
    EXPECT_EQ(rig.port.uart.handler, platform::cpu_get_vector(rig.port.pc.cpu, 0x72));
    rig.pc.line.send_from_caller("hi");
    EXPECT_EQ("hi", receive_all(rig.port));
}

TEST(PortStart, BnuFossilGetsTheHighSpeedMarker) {
    CommRig rig;
    // The identification contains "BNU", so selection switches set-speed to the BNU form.
    rig.port.pc.fossil.ident = "BNU 1.70";
    start(rig, Choice::FOSSIL, 57600);
    EXPECT_TRUE(rig.port.state.bnu_fossil);
    // 57600 in the BNU form gives AL 63h, and since it is 38401 or more the marker goes with it.
    EXPECT_EQ(0x63, rig.port.pc.fossil.line_setting);
    EXPECT_EQ(0x69DC, rig.port.pc.fossil.speed_marker);
}

}  // namespace
}  // namespace comm
