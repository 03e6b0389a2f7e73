// The DigiBoard driver row and the DigiBoard calls; see digiboard.h.
#include "comm/digiboard.h"
#include "comm/drivers.h"

namespace comm {

namespace {

constexpr std::uint8_t REFUSED = 0xFF;
constexpr std::uint8_t RECEIVE_ERRORS = 0x8E;   // time-out, framing, parity, overrun
constexpr std::uint8_t TX_ROOM = 0x20;
constexpr std::uint16_t NAME_LIMIT = 7;         // bytes searched for the ending zero

constexpr const char* BOARD_NAMES[] = {"COM/Xi", "MC/Xi", "PC/Xe", "PC/Xi", "PC/Xm"};

platform::Registers digi_call(Port& p, std::uint8_t ah, std::uint8_t al = 0) {
    platform::Registers r;
    r.set_ah(ah);
    r.set_al(al);
    r.dx = p.state.digi_port;
    return r;
}

void open_digiboard(Port& p, std::uint8_t port_number) {
    p.state.digi_port = static_cast<std::uint16_t>(port_number - 1);
    p.state.open_ok = digi_open(p);
}

void set_digiboard_speed(Port& p, std::int32_t) { digi_flush(p); }

// Waits for room in the board's transmitter; a lost carrier ends the wait
// and the byte is dropped.
void send_digiboard(Port& p, std::uint8_t byte) {
    while (!p.tx_ready)
        if (!port_carrier(p)) return;
    digi_send(p, byte);
}

std::uint8_t receive_digiboard(Port& p) {
    std::uint8_t b = 0;
    digi_receive(p, b);
    return b;
}

std::string board_name(std::uint8_t type) {
    if (type >= 1 && type <= 5) return BOARD_NAMES[type - 1];
    return std::to_string(type);
}

}  // namespace

bool digi_open(Port& p) {
    bool ok = serial_int(p, digi_call(p, 0x0C)).ah() != REFUSED;
    // The direct call loads AX alone.
    platform::Registers direct;
    direct.ax = 0xF400;
    serial_int(p, direct);
    serial_int(p, digi_call(p, 0x05, 0x00));
    p.tx_ready = false;
    return ok;
}

bool digi_ready(Port& p) { return serial_int(p, digi_call(p, 0x03)).ah() & 0x01; }

void digi_send(Port& p, std::uint8_t byte) {
    p.tx_ready = serial_int(p, digi_call(p, 0x01, byte)).ah() & TX_ROOM;
}

bool digi_receive(Port& p, std::uint8_t& byte) {
    byte = 0;
    if (!digi_ready(p)) return false;
    platform::Registers r = serial_int(p, digi_call(p, 0x02));
    if (r.ah() & RECEIVE_ERRORS) return false;
    byte = r.al();
    return true;
}

bool digi_carrier(Port& p) {
    platform::Registers r = serial_int(p, digi_call(p, 0x03));
    p.tx_ready = r.ah() & TX_ROOM;
    return r.al() & 0x80;
}

void digi_flush(Port& p) { serial_int(p, digi_call(p, 0x09)); }

// The name is cut at its first zero byte within the first 7, which stays
// in as the last character, or else after 8 bytes. A refused version query
// leaves the middle out and a single space as the tail; a refused board
// query leaves the board out.
std::string digi_version_text(Port& p) {
    std::string middle;
    std::string tail = " ";
    std::string board;

    platform::Registers r = serial_int(p, digi_call(p, 0x06, 0xFF));
    platform::FarPtr at{r.es, r.bx};
    const platform::RealMemory& mem = p.pc.cpu.memory;
    const std::string name = read_zero_ended(mem, at, NAME_LIMIT);

    r = serial_int(p, digi_call(p, 0x06, 0x01));
    if (r.ah() != REFUSED) {
        middle = " Version[" + std::to_string(r.bx) + "] : ";
        tail = std::to_string(r.ax);
    }
    platform::Registers q = digi_call(p, 0x06, 0x02);
    q.bx = 0;
    r = serial_int(p, q);
    if (r.ah() != REFUSED) board = board_name(r.al());
    return name + middle + board + tail;
}

const Driver DIGIBOARD_DRIVER = {open_digiboard, set_digiboard_speed, send_digiboard,
                                 receive_digiboard, digi_carrier, digi_ready};

}  // namespace comm
