// The run-time's random generator.
#pragma once

#include <cstdint>

namespace platform {

struct Random {
    virtual ~Random() = default;
    // Seeds the generator from the clock.
    virtual void randomize() = 0;
    virtual void seed(std::uint32_t s) = 0;
    // A whole number from 0 to n - 1, each equally likely (n > 0).
    virtual std::uint32_t next(std::uint32_t n) = 0;
};

// A whole number from 1 to n, each equally likely.
inline std::uint32_t draw(Random& r, std::uint32_t n) { return r.next(n) + 1; }

// The generator of the programs: a fixed, portable recurrence, so a seed
// gives the same draws everywhere.
struct SeededRandom final : Random {
    std::uint64_t state = 0x853c49e6748fea9bULL;
    void randomize() override;
    void seed(std::uint32_t s) override;
    std::uint32_t next(std::uint32_t n) override;
};

}  // namespace platform
