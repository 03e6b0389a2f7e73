// A small permuted congruential generator with rejection for even draws.
#include "platform/random.h"

#include <cassert>
#include <chrono>

namespace platform {

void SeededRandom::randomize() {
    auto now = std::chrono::system_clock::now().time_since_epoch().count();
    // XOR folds the tick count's high half into the 32 bits kept.
    seed(static_cast<std::uint32_t>(now ^ (now >> 32)));
}

void SeededRandom::seed(std::uint32_t s) {
    state = 0x853c49e6748fea9bULL ^ (static_cast<std::uint64_t>(s) * 0x9E3779B97F4A7C15ULL);
}

static std::uint32_t pcg32(std::uint64_t& state) {
    std::uint64_t old = state;
    state = old * 6364136223846793005ULL + 1442695040888963407ULL;
    // Output comes from the old state: its top five bits pick the rotation of a 32-bit xorshift.
    auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<std::uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((-rot) & 31));
}

std::uint32_t SeededRandom::next(std::uint32_t n) {
    assert(n > 0);
    // -n % n is 2^32 mod n; for n=3 it is 1, so only r=0 is redrawn and 2^32-1 values split
    // evenly.
    std::uint32_t limit = -n % n;   // rejects the uneven top of the range
    for (;;) {
        std::uint32_t r = pcg32(state);
        if (r >= limit) return r % n;
    }
}

}  // namespace platform
