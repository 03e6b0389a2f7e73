// A random source for tests: scripted draws first, then a seeded generator.
//
//   rnd.expect(80, 61);   // the next draw of 1 to 80 gives 61
#pragma once

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>

#include "platform/random.h"

namespace platform::testing {

struct ScriptedRandom final : Random {
    struct Draw { std::uint32_t n; std::uint32_t value; };   // value 1..n
    std::deque<Draw> script;
    SeededRandom fallback;
    bool strict = false;            // with the script empty, a draw fails the test
    int randomized = 0;

    void expect(std::uint32_t n, std::uint32_t value) { script.push_back({n, value}); }
    void randomize() override { ++randomized; }
    void seed(std::uint32_t s) override { fallback.seed(s); }
    std::uint32_t next(std::uint32_t n) override {
        if (script.empty()) {
            if (strict) throw std::logic_error("unscripted draw of 1 to " + std::to_string(n));
            return fallback.next(n);
        }
        Draw d = script.front();
        script.pop_front();
        if (d.n != n)
            throw std::logic_error("scripted a draw of 1 to " + std::to_string(d.n) +
                                   ", the program drew 1 to " + std::to_string(n));
        return d.value - 1;
    }
};

}  // namespace platform::testing
