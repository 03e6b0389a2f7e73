// The arithmetic of every gain and loss in the forest.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace module {

enum class Direction { UP, DOWN };

// value times factor, rounded to the nearest whole number; 0 becomes 1.
std::int32_t percent_of(std::int32_t value, double factor);
// The amount by which current may move by change, kept inside floor and
// ceiling; the caller adds (UP) or subtracts (DOWN) it.
std::int32_t clamp_change(std::int32_t current, std::int32_t change, std::int32_t ceiling,
                          std::int32_t floor, Direction direction);
// A stored field moved by a gain or a loss. The sum is taken in 64 bits and
// held inside the range of the field's own type, so a record that already
// sits at the far end of that range (a damaged or hand-edited one) meeting
// a gain of the other sign never wraps round to the other end. Wherever the
// sum fits, this is plain current + change (or - change).
template <typename Field>
Field add_within(Field current, std::int64_t change) {
    const std::int64_t sum = std::int64_t{current} + change;
    return static_cast<Field>(std::clamp<std::int64_t>(sum, std::numeric_limits<Field>::min(),
                                                       std::numeric_limits<Field>::max()));
}
template <typename Field>
Field subtract_within(Field current, std::int64_t change) {
    return add_within(current, -change);
}

}  // namespace module
