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

}  // namespace module
