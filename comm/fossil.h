// The FOSSIL calls: each one INT 14h with AH the function and DX the
// FOSSIL port (the 1-based port minus one), read back from the same
// register record.
#pragma once

#include <cstdint>
#include <string>

#include "comm/port.h"

namespace comm {

// Where fossil_info has the driver fill in its information structure: a
// 19-byte buffer in the program's data.
constexpr platform::FarPtr FOSSIL_INFO_BUFFER{0x0800, 0x0000};
constexpr std::uint16_t FOSSIL_INFO_SIZE = 19;

struct FossilInfo {
    std::string text;   // the identification, its ending zero byte kept when within 62
    std::uint16_t in_size = 0, in_free = 0, out_size = 0, out_free = 0;
};

void fossil_send(Port& p, std::uint8_t byte);
// Function 02h only after status showed data; false and byte 0 otherwise.
bool fossil_receive(Port& p, std::uint8_t& byte);
bool fossil_carrier(Port& p);
bool fossil_ready(Port& p);
bool fossil_init(Port& p);
void fossil_deinit(Port& p);
void fossil_purge_output(Port& p);
void fossil_purge_input(Port& p);
void fossil_set_speed(Port& p, std::int32_t speed);
// The BNU driver's convention: above 38400 also BX = CX = 69DCh.
void fossil_set_speed_bnu(Port& p, std::int32_t speed);
FossilInfo fossil_info(Port& p);

}  // namespace comm
