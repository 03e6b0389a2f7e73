// The local keyboard, as the PC BIOS delivers it.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// PC scan codes of the extended keys the door knows.
enum ScanCode : std::uint8_t {
    SCAN_F1 = 0x3B, SCAN_F2 = 0x3C, SCAN_F3 = 0x3D, SCAN_F4 = 0x3E, SCAN_F5 = 0x3F,
    SCAN_F6 = 0x40, SCAN_F7 = 0x41, SCAN_F8 = 0x42, SCAN_F9 = 0x43, SCAN_F10 = 0x44,
    SCAN_HOME = 0x47, SCAN_UP = 0x48, SCAN_PGUP = 0x49, SCAN_LEFT = 0x4B,
    SCAN_RIGHT = 0x4D, SCAN_END = 0x4F, SCAN_DOWN = 0x50, SCAN_PGDN = 0x51,
    SCAN_INS = 0x52, SCAN_DEL = 0x53,
};

struct Keyboard {
    virtual ~Keyboard() = default;
    // True when a keystroke is waiting. Makes no system call: what the
    // terminal sent is brought in by the Waiter (waiter.h).
    virtual bool key_pressed() = 0;
    // The next keystroke as the BIOS gives it: a character, or 0 followed
    // (on the next call) by the scan code of an extended key. Called only
    // when key_pressed() is true.
    virtual std::uint8_t read_key() = 0;
    // Keystrokes typed on an attached sysop console, as the BIOS gives
    // them (0 and a scan code for an extended key): they join the local
    // keys, behind those already waiting.
    virtual void feed(std::string_view bios_keys) = 0;
};

}  // namespace platform
