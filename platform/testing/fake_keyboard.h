// A keyboard for tests: keystrokes queued as the BIOS would deliver them.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>

#include "platform/keyboard.h"

namespace platform::testing {

struct FakeKeyboard final : Keyboard {
    std::deque<std::uint8_t> keys;

    void type(std::string_view text) {
        for (char c : text) keys.push_back(static_cast<std::uint8_t>(c));
    }
    // An extended key takes two queue entries, a zero and then its scan code, so read_key hands it
    // out over two calls.
    void press_extended(std::uint8_t scan) {
        keys.push_back(0);
        keys.push_back(scan);
    }
    void feed(std::string_view bios_keys) override { type(bios_keys); }
    bool key_pressed() override { return !keys.empty(); }
    // With nothing queued this returns 0, the same byte that begins an extended key, so that value
    // alone does not show whether the queue was empty.
    std::uint8_t read_key() override {
        if (keys.empty()) return 0;
        std::uint8_t k = keys.front();
        keys.pop_front();
        return k;
    }
};

}  // namespace platform::testing
