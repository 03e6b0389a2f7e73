// The DigiBoard calls: INT 14h with AH the function and DX the board
// port (the 1-based port minus one).
#pragma once

#include <cstdint>
#include <string>

#include "comm/port.h"

namespace comm {

bool digi_open(Port& p);
bool digi_ready(Port& p);
void digi_send(Port& p, std::uint8_t byte);
// False and byte 0 when nothing waits or the byte came with an error bit.
bool digi_receive(Port& p, std::uint8_t& byte);
bool digi_carrier(Port& p);
void digi_flush(Port& p);
// name + " Version[" BX "] : " + board + AX; see the .cc for the refusals.
std::string digi_version_text(Port& p);

}  // namespace comm
