// The FOSSIL driver of the emulated PC: a revision-5 driver on INT 14h
// whose every port is the caller's line.
//
// Output leaves at once (the line gathers it), so the output buffer always
// reads as empty with room to spare. Its identification text is its own;
// tests may change it (for example to one that names the BNU convention).
#pragma once

#include <cstdint>
#include <string>

#include "platform/line.h"
#include "platform/soft_int.h"

namespace platform {

struct FossilDriver {
    static constexpr FarPtr IDENT_AT{0x0C00, 0x0000};   // where the text lives
    static constexpr std::uint16_t BUFFER_SIZE = 2048;

    Line* line = nullptr;
    std::string ident = "Linux line FOSSIL, revision 5";
    bool initialised = false;
    std::uint8_t line_setting = 0x03;   // AL of the last function 00h
    std::uint16_t speed_marker = 0;     // BX of the last function 00h (BNU high speed: 69DCh)
};

// Answers one INT 14h call.
void fossil_driver_call(FossilDriver& d, RealMemory& memory, Registers& r);

}  // namespace platform
