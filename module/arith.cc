// The arithmetic of every gain and loss in the forest: a rounded
// percentage that never comes out as nothing, and the clamp that keeps a
// value between its floor and ceiling.
#include "module/arith.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace module {

std::int32_t percent_of(std::int32_t value, double factor) {
    const auto result = static_cast<std::int32_t>(std::lround(static_cast<double>(value) * factor));
    return result == 0 ? 1 : result;
}

// The sums are taken in 64 bits, so a value near the 32-bit limit (gold or
// experience close to two thousand million) cannot wrap around and slip
// past its ceiling.
std::int32_t clamp_change(std::int32_t current, std::int32_t change, std::int32_t ceiling,
                          std::int32_t floor, Direction direction) {
    std::int64_t result = change;
    if (direction == Direction::UP) {
        if (std::int64_t{current} + change > ceiling) result = std::int64_t{ceiling} - current;
        if (current == ceiling) result = 0;
    } else {
        if (std::int64_t{current} - change < floor) result = std::int64_t{current} - floor;
        if (current == floor) result = 0;
    }
    return static_cast<std::int32_t>(result);
}

std::int32_t add_within(std::int32_t value, std::int64_t change) {
    const std::int64_t sum = std::int64_t{value} + change;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}

}  // namespace module
