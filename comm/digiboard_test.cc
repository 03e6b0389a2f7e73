// The DigiBoard calls: the version text, the open sequence, sending and
// receiving.
#include <gtest/gtest.h>

#include "comm/digiboard.h"
#include "comm/testing/comm_rig.h"

namespace comm {
namespace {

using testing::CommRig;
using testing::Int14Recorder;

// Each case sets what the emulated board answers and checks the joined text. The name is read with
// a limit of 7. "DIGILINE" has no zero in its first 7 bytes, so all 8 letters stay and no zero
// follows. "XI" keeps its ending zero. "ABCDEFG" gives 8 bytes, the 8th being its zero. The
// version answer adds " Version[2] : " and the tail "10". Board types 1 to 5 map to names, and
// other types such as 7 or 0 become decimal.
TEST(DigiVersionText, PutsNameVersionAndBoardTogether) {
    const struct {
        const char* name_case;
        std::string name;
        bool refuse_version;
        bool refuse_board;
        std::uint8_t board;
        std::string text;
    } cases[] = {
        {"all answered", "DIGILINE", false, false, 4, "DIGILINE Version[2] : PC/Xi10"},
        {"each board name", "XI", false, false, 1, std::string("XI") + '\0' + " Version[2] : COM/Xi10"},
        {"", "XI", false, false, 2, std::string("XI") + '\0' + " Version[2] : MC/Xi10"},
        {"", "XI", false, false, 3, std::string("XI") + '\0' + " Version[2] : PC/Xe10"},
        {"", "XI", false, false, 5, std::string("XI") + '\0' + " Version[2] : PC/Xm10"},
        {"board type 7", "DIGILINE", false, false, 7, "DIGILINE Version[2] : 710"},
        {"board type 0", "DIGILINE", false, false, 0, "DIGILINE Version[2] : 010"},
        {"version refused", "DIGILINE", true, false, 4, "DIGILINE" "PC/Xi" " "},
        {"board refused", "DIGILINE", false, true, 4, "DIGILINE Version[2] : 10"},
        {"both refused", "DIGILINE", true, true, 4, "DIGILINE "},
        {"12-letter name", "ABCDEFGHIJKL", true, true, 4, "ABCDEFGH "},
        {"7-letter name", "ABCDEFG", true, true, 4, std::string("ABCDEFG") + '\0' + " "},
        {"empty name", "", true, true, 4, std::string(1, '\0') + " "},
    };
    // Each case gets a fresh rig, so no driver setting leaks between cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name_case);
        CommRig rig;
        platform::DigiDriver& d = rig.port.pc.digi;
        d.name = c.name;
        d.refuse_version = c.refuse_version;
        d.refuse_board = c.refuse_board;
        d.board_type = c.board;
        std::string text;
        // Selecting the DigiBoard loads the driver and fills the text in one step, replacing
        // whatever text held.
        port_select_digiboard(rig.port, text);
        EXPECT_EQ(c.text, text);
        // Selection also switches the dispatch to the DigiBoard row, whatever the queries
        // answered.
        EXPECT_EQ(PORT_DIGIBOARD, rig.port.state.port_type);
    }
}

// The board is never opened here, so digi_port keeps its default of 0 and every query goes to DX
// 0.
TEST(DigiVersionText, AsksPortZeroForNameVersionAndBoard) {
    CommRig rig;
    Int14Recorder rec(rig.port);
    rec.forward_to_digiboard();
    digi_version_text(rig.port);
    ASSERT_EQ(3u, rec.calls.size());
    // AX 06FF asks for the name pointer, 0601 for the version and 0602 for the board type.
    EXPECT_EQ(0x06FF, rec.calls[0].ax);
    EXPECT_EQ(0x0601, rec.calls[1].ax);
    EXPECT_EQ(0x0602, rec.calls[2].ax);
    // The board query clears BX itself rather than passing on what the version answer left there.
    EXPECT_EQ(0, rec.calls[2].bx);
    for (const platform::Registers& r : rec.calls) EXPECT_EQ(0, r.dx);
}

// The same three calls are made whether or not the board refuses the open, and only open_ok
// differs. Port 2 becomes DX 1.
TEST(DigiOpen, CallsOpenDirectCallAndPortControl) {
    for (bool refuse : {false, true}) {
        SCOPED_TRACE(refuse);
        CommRig rig;
        Int14Recorder rec(rig.port);
        rec.forward_to_digiboard();
        rig.port.pc.digi.refuse_open = refuse;
        rig.port.state.port_type = PORT_DIGIBOARD;
        port_open(rig.port, 2);
        ASSERT_EQ(3u, rec.calls.size());
        EXPECT_EQ(0x0C, rec.calls[0].ah());
        EXPECT_EQ(1, rec.calls[0].dx);
        // The middle call is built by hand with AX alone, not through the per-port record.
        EXPECT_EQ(0xF400, rec.calls[1].ax);
        EXPECT_EQ(0x0500, rec.calls[2].ax);
        EXPECT_EQ(1, rec.calls[2].dx);
        EXPECT_EQ(!refuse, rig.port.state.open_ok);
        // After open, tx_ready is false, so the first send must ask for status before writing.
        EXPECT_FALSE(rig.port.tx_ready);

        // The speed is not passed to the board: only a flush.
        rec.calls.clear();
        port_set_speed(rig.port, 38400);
        EXPECT_EQ((std::vector<int>{0x09}), rec.functions());
    }
}

// Port 1 is board port 0.
TEST(DigiSend, WaitsForRoomThroughTheCarrierTest) {
    CommRig rig;
    Int14Recorder rec(rig.port);
    rec.forward_to_digiboard();
    rig.port.state.port_type = PORT_DIGIBOARD;
    port_open(rig.port, 1);
    rec.calls.clear();

    port_send(rig.port, 'H');
    port_send(rig.port, 'i');
    // The first send finds tx_ready false and goes through the carrier test (function 03), which
    // sets tx_ready from AH bit 20h. The reply to each send then keeps tx_ready set, so 'i' needs
    // no status call.
    EXPECT_EQ((std::vector<int>{0x03, 0x01, 0x01}), rec.functions());
    // 'H' is 48h, carried in AL under function 01h.
    EXPECT_EQ(0x0148, rec.calls[1].ax);
    EXPECT_EQ("Hi", rig.sent());

    // With carrier gone the board refuses the byte, and the next send
    // gives up at the carrier test.
    rig.pc.line.up = false;
    // tx_ready is still set from 'i', so '!' goes to the board without a status call. The board's
    // reply clears tx_ready.
    port_send(rig.port, '!');
    EXPECT_FALSE(rig.port.tx_ready);
    rec.calls.clear();
    port_send(rig.port, '?');
    // With tx_ready clear, the wait asks for carrier once, finds the line down and drops '?'
    // without a send call.
    EXPECT_EQ((std::vector<int>{0x03}), rec.functions());
    EXPECT_EQ("Hi", rig.sent());
}

// Only AH bits in 8Eh discard the byte, so 80h, 08h, 04h, 02h and 8Eh give 0, while 01h, 10h and
// 60h let 'k' through.
TEST(DigiReceive, ThrowsAwayBytesWithErrorBits) {
    const struct { std::uint8_t ah; std::uint8_t byte; } cases[] = {
        {0x00, 'k'}, {0x80, 0}, {0x08, 0}, {0x04, 0}, {0x02, 0}, {0x8E, 0},
        {0x01, 'k'}, {0x10, 'k'}, {0x60, 'k'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ah));
        CommRig rig;
        rig.port.state.port_type = PORT_DIGIBOARD;
        // The driver is loaded directly, without port_select_digiboard, so no version queries run
        // first.
        platform::pc_load_digiboard(rig.port.pc);
        rig.port.pc.digi.receive_errors = c.ah;
        rig.pc.line.send_from_caller("k");
        EXPECT_TRUE(port_ready(rig.port));
        EXPECT_EQ(c.byte, port_receive(rig.port));
        // A discarded byte is still taken off the board, so nothing waits afterwards.
        EXPECT_FALSE(port_ready(rig.port));
        EXPECT_EQ(0, port_receive(rig.port));
    }
}

}  // namespace
}  // namespace comm
