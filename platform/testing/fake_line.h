// A scripted caller's line: bytes the caller will send, and everything the
// door sent, with the number of flushes.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "platform/line.h"

namespace platform::testing {

struct FakeLine final : Line {
    std::deque<unsigned char> incoming;
    std::string sent;           // every byte handed to the line
    std::string flushed;        // the bytes that a flush has sent out
    int flushes = 0;
    bool up = true;

    void send_from_caller(std::string_view bytes) {
        for (char c : bytes) incoming.push_back(static_cast<unsigned char>(c));
    }
    bool carrier() override { return up; }
    std::size_t available() override { return incoming.size(); }
    int read_byte() override {
        if (incoming.empty()) return -1;
        int b = incoming.front();
        incoming.pop_front();
        return b;
    }
    void write(std::string_view bytes) override { sent.append(bytes); }
    void flush() override {
        if (flushed.size() != sent.size()) ++flushes;
        flushed = sent;
    }
};

}  // namespace platform::testing
