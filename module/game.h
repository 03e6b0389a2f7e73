// The game's own session values, beside the caller's records in the
// session (session/session.h).
#pragma once

#include <cstdint>
#include <string>

namespace module {

struct Game {
    std::uint8_t searches_per_day = 75;
    bool leave_menu = false;
    bool leave_game = false;
    std::int32_t start_children = 0;
    std::string spouse_name;
};

}  // namespace module
