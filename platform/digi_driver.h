// The DigiBoard driver of the emulated PC: a multiport board driver on
// INT 14h whose every port is the caller's line. Its name, version and
// board type are its own; tests may change them, make it refuse the
// version and board queries, or mark the next received byte with error
// bits.
#pragma once

#include <cstdint>
#include <string>

#include "platform/line.h"
#include "platform/soft_int.h"

namespace platform {

struct DigiDriver {
    static constexpr FarPtr NAME_AT{0x0D00, 0x0000};

    Line* line = nullptr;
    std::string name = "DIGILINE";
    std::uint16_t version_bx = 2;
    std::uint16_t version_ax = 10;
    std::uint8_t board_type = 4;
    bool refuse_open = false;
    bool refuse_version = false;
    bool refuse_board = false;
    std::uint8_t receive_errors = 0;    // AH bits given with the next byte
    bool opened = false;
};

// Answers one INT 14h call.
void digi_driver_call(DigiDriver& d, RealMemory& memory, Registers& r);

}  // namespace platform
