// The arithmetic of every gain and loss in the forest: a rounded
// percentage that never comes out as nothing, and the clamp that keeps a
// value between its floor and ceiling.
#include "module/arith.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace module {
namespace {

constexpr std::int64_t INT32_LOWEST = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t INT32_HIGHEST = std::numeric_limits<std::int32_t>::max();

}  // namespace

// A result outside 32 bits (only a factor above 1 could give one) is held
// at the nearer end rather than wrapped.
std::int32_t percent_of(std::int32_t value, double factor) {
    const std::int64_t result = std::clamp<std::int64_t>(
        std::llround(static_cast<double>(value) * factor), INT32_LOWEST, INT32_HIGHEST);
    return result == 0 ? 1 : static_cast<std::int32_t>(result);
}

// The sums are taken in 64 bits, so a value near the 32-bit limit (gold or
// experience close to two thousand million) cannot wrap around and slip
// past its ceiling; the amount itself is held inside 32 bits as well.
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
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(result, INT32_LOWEST, INT32_HIGHEST));
}

}  // namespace module
