// A display for tests: counts presents and keeps the plain lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"

namespace platform::testing {

struct FakeDisplay final : Display {
    bool on_terminal = false;
    int presents = 0;
    std::vector<std::string> plain_lines;

    bool drawn() override { return on_terminal; }
    void present(const TextScreen&) override { ++presents; }
    void plain_line(std::string_view text) override {
        if (!on_terminal) plain_lines.emplace_back(text);
    }
};

}  // namespace platform::testing
