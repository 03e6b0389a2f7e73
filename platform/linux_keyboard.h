// The local keyboard on Linux: the sysop's terminal in raw mode.
//
// KeyParser turns what a terminal sends into what the PC BIOS would have
// delivered: plain characters as they are, the escape sequences of the
// common terminals (xterm, VT220, the Linux console, rxvt, tmux/screen) as
// 0 followed by the PC scan code, a lone ESC as 27 once nothing follows
// within ESC_TIMEOUT_MS, UTF-8 characters as their code page 437 byte.
// LinuxKeyboard feeds it from the terminal when the waiter says bytes
// arrived; asking for keys makes no system call.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/linux_terminal.h"

namespace platform {

struct KeyParser {
    static constexpr int ESC_TIMEOUT_MS = 50;

    std::deque<std::uint8_t> keys;  // what the BIOS would deliver, in order

    // Bytes that arrived at now_ms (a monotonic reading).
    void feed(std::string_view bytes, std::int64_t now_ms);
    // Resolves a sequence that has waited ESC_TIMEOUT_MS: a lone ESC becomes
    // 27; ESC [ or ESC O becomes 27 and the character; anything longer is
    // dropped.
    void expire(std::int64_t now_ms);
    // Milliseconds until expire() has something to do; -1 when nothing waits.
    int ms_until_expiry(std::int64_t now_ms) const;

private:
    std::string seq;                // an escape sequence being read, from ESC
    std::int64_t seq_started_ms = 0;
    bool discarding = false;        // an overlong sequence: drop to its end
    std::string utf8;               // a UTF-8 character being read
    bool after_cr = false;

    void feed_byte(std::uint8_t b, std::int64_t now_ms);
    void feed_sequence(std::uint8_t b, std::int64_t now_ms);
    void feed_utf8(std::uint8_t b, std::int64_t now_ms);
    void plain(std::uint8_t b);
    void finish_sequence();
    void extended(std::uint8_t scan);
};

inline constexpr std::uint8_t CTRL_C = 0x03;

struct LinuxKeyboard final : Keyboard {
    LinuxKeyboard(int in_fd, Clock& clock_) : fd(in_fd), clock(clock_) {}
    ~LinuxKeyboard() override { stop(); }
    LinuxKeyboard(const LinuxKeyboard&) = delete;
    LinuxKeyboard& operator=(const LinuxKeyboard&) = delete;

    // Starts reading the terminal (raw mode when fd is one).
    void start();
    // Gives the terminal its settings back; idempotent.
    void stop();
    // True while the waiter should watch fd.
    bool watching() const { return active && !ended; }
    // Brings in what arrived (revents from poll on fd; 0 when only the time
    // passed) and resolves a lone ESC that has waited long enough.
    void pump(short revents);
    // How long the waiter may block before a pending ESC is due; -1: no limit.
    int wait_limit_ms();

    // Keys typed on the terminal wait, unread and in order, while the
    // display they belong to cannot show the screen (a terminal too small):
    // nobody there can see what they would do. Keys fed from an attached
    // sysop console, whose own screen shows the door, are served meanwhile;
    // otherwise they come behind the typed keys waiting.
    bool key_pressed() override { return typed_key_ready() || !fed.empty(); }
    std::uint8_t read_key() override;
    void feed(std::string_view bios_keys) override {
        for (char c : bios_keys) fed.push_back(static_cast<std::uint8_t>(c));
    }
    // The way out while keys wait for the terminal: true when Ctrl-C is
    // among the typed keys waiting, which it then leaves (the keys before
    // and after it go on waiting).
    bool take_held_interrupt();

    int fd;
    Clock& clock;
    bool active = false;
    bool ended = false;             // end of input or a read error (hang-up)
    const LinuxDisplay* shown_on = nullptr;
    RawMode raw;
    KeyParser parser;               // its keys: those typed on the terminal
    std::deque<std::uint8_t> fed;   // keys from a sysop console

private:
    bool typed_key_ready() const {
        return !parser.keys.empty() && (!shown_on || shown_on->fits());
    }
};

}  // namespace platform
