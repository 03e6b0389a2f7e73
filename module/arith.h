// The arithmetic of every gain and loss in the forest.
#pragma once

#include <cstdint>

namespace module {

enum class Direction { UP, DOWN };

// value times factor, rounded to the nearest whole number; 0 becomes 1.
std::int32_t percent_of(std::int32_t value, double factor);
// The amount by which current may move by change, kept inside floor and
// ceiling; the caller adds (UP) or subtracts (DOWN) it.
std::int32_t clamp_change(std::int32_t current, std::int32_t change, std::int32_t ceiling,
                          std::int32_t floor, Direction direction);
// value + change, summed in 64 bits and kept within the 32-bit field: a
// stored value at the end of its range (a record edited by hand, say)
// never wraps round.
std::int32_t add_within(std::int32_t value, std::int64_t change);

}  // namespace module
