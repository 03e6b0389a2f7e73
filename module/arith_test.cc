#include "module/arith.h"

#include <gtest/gtest.h>

namespace module {
namespace {

TEST(PercentOf, RoundsToNearestAndNeverGivesNothing) {
    const struct { std::int32_t value; double factor; std::int32_t want; } cases[] = {
        {3000, 0.03, 90},       // the ravine's share of defence
        {2000, 0.03, 60},
        {10, 0.03, 1},          // 0.3 rounds to 0, raised to 1
        {0, 0.05, 1},           // experience 0 still gains 1
        {1, 0.05, 1},
        {29, 0.05, 1},          // 1.45 rounds down
        {31, 0.05, 2},          // 1.55 rounds up
        {100, 0.06, 6},
        {1000000, 0.065, 65000},
        {2000000, 0.05, 100000},
        {400, 0.0325, 13},
        {-100, 0.03, -3},       // a negative result stays as it is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " * " << c.factor);
        EXPECT_EQ(c.want, percent_of(c.value, c.factor));
    }
}

TEST(AddWithin, SumsWideAndKeepsTheField) {
    const struct { std::int32_t value; std::int64_t change; std::int32_t want; } cases[] = {
        {1000, 24000, 25000},
        {INT32_MIN, -107374182, INT32_MIN},
        {INT32_MAX, 5, INT32_MAX},
        {INT32_MIN, 5, INT32_MIN + 5},
        {-5, INT64_C(-3000000000), INT32_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " + " << c.change);
        EXPECT_EQ(c.want, add_within(c.value, c.change));
    }
}

TEST(AddWithin, HoldsNarrowFieldsInTheirOwnRange) {
    const struct { std::int16_t current; std::int64_t change; std::int16_t want; } narrow[] = {
        {413, 13, 426},
        {-32768, -983, -32768},
        {32767, 983, 32767},
    };
    for (const auto& c : narrow) {
        SCOPED_TRACE(testing::Message() << c.current << " + " << c.change);
        EXPECT_EQ(c.want, add_within(c.current, c.change));
        EXPECT_EQ(c.want, subtract_within(c.current, -c.change));
    }
    EXPECT_EQ(127, add_within(std::int8_t{127}, 1));
}

TEST(ClampChange, KeepsTheValueInsideFloorAndCeiling) {
    const Direction UP = Direction::UP, DOWN = Direction::DOWN;
    const struct {
        std::int32_t current, change, ceiling, floor;
        Direction dir;
        std::int32_t want;
    } cases[] = {
        {100, 3, 32000, 0, UP, 3},
        {31990, 60, 32000, 0, UP, 10},          // the ceiling limits the gain
        {32000, 5, 32000, 0, UP, 0},            // already at the ceiling
        {5, 90, 32000, 1, DOWN, 4},             // the floor of 1 is reached
        {1, 1, 32000, 1, DOWN, 0},              // already at the floor
        {10, 1, 32000, 0, DOWN, 1},
        {0, 1, 32000, 0, DOWN, 0},
        {1999990000, 50000, 2000000000, 0, UP, 10000},
        // Near the 32-bit limit the sum must not wrap past the ceiling.
        {2000000000, 65534000, 2000000000, 0, UP, 0},
        {1999000000, 2147483647, 2000000000, 0, UP, 1000000},
        // The amount itself stays inside 32 bits.
        {-2147483647 - 1, -5, 2000000000, 1, DOWN, -2147483647 - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << (c.dir == UP ? " + " : " - ") << c.change);
        EXPECT_EQ(c.want, clamp_change(c.current, c.change, c.ceiling, c.floor, c.dir));
    }
}

}  // namespace
}  // namespace module
