// The screen kept for a caller who may come back on a new connection (a
// page reloaded, a phone woken): the door's bytes from its last clear of
// the screen on, and the colours in effect at that clear, so that the
// bytes drawn again on a fresh terminal make the screen the caller left.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

// The colours an SGR sequence leaves in effect.
struct SgrState {
    bool bold = false, blink = false;
    int fg = -1, bg = -1;               // 0-7; -1 the terminal's default
};

struct ScreenKeep {
    std::string bytes;                  // the door's, from its last clear on
    SgrState at_start;                  // in effect where `bytes` begin
};

// Adds the door's bytes; what came before its newest clear is dropped
// (its colours kept). At most `cap` bytes are kept.
void screen_keep_add(ScreenKeep& k, std::string_view door_bytes, std::size_t cap);
// The door's bytes that draw the kept screen on a fresh terminal.
std::string screen_keep_redraw(const ScreenKeep& k);

}  // namespace host
