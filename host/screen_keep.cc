// The screen kept for a caller who comes back.
#include "host/screen_keep.h"

namespace host {
namespace {

constexpr std::string_view CLEAR_SCREEN = "\x1b[2J";

void apply_sgr_param(SgrState& s, int p) {
    if (p == 0) s = SgrState{};
    else if (p == 1) s.bold = true;
    else if (p == 22) s.bold = false;
    else if (p == 5) s.blink = true;
    else if (p == 25) s.blink = false;
    else if (p >= 30 && p <= 37) s.fg = p - 30;
    else if (p == 39) s.fg = -1;
    else if (p >= 40 && p <= 47) s.bg = p - 40;
    else if (p == 49) s.bg = -1;
}

// Follows every complete SGR sequence (ESC [ digits and ; m) in `bytes`.
void follow_sgr(SgrState& s, std::string_view bytes) {
    for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos;
         at = bytes.find("\x1b[", at + 1)) {
        std::size_t end = at + 2;
        while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';'))
            ++end;
        // Sequences that end in something other than 'm' (cursor moves) are skipped. So are
        // sequences cut off at the end of `bytes`.
        if (end >= bytes.size() || bytes[end] != 'm') continue;
        int p = 0;
        // The loop runs through the 'm' so the last parameter is applied. Empty parameters count
        // as 0, so "\x1b[m" resets.
        for (std::size_t i = at + 2; i <= end; ++i) {
            if (bytes[i] == ';' || bytes[i] == 'm') {
                apply_sgr_param(s, p);
                p = 0;
            } else {
                p = p * 10 + (bytes[i] - '0');
                // The cap keeps long digit runs from overflowing, and 999 matches no code.
                if (p > 999) p = 999;
            }
        }
    }
}

std::string sgr_of(const SgrState& s) {
    // The leading 0 resets first. Bold with foreground 1 gives "\x1b[0;1;31m".
    std::string out = "\x1b[0";
    if (s.bold) out += ";1";
    if (s.blink) out += ";5";
    if (s.fg >= 0) out += ";3" + std::to_string(s.fg);
    if (s.bg >= 0) out += ";4" + std::to_string(s.bg);
    return out + "m";
}

}  // namespace

void screen_keep_add(ScreenKeep& k, std::string_view door_bytes, std::size_t cap) {
    const std::size_t old = k.bytes.size();
    k.bytes += door_bytes;
    // Starting the search three bytes back finds a clear cut between reads. Clears wholly inside
    // the old bytes are ignored, because those already begin at their newest clear.
    const std::size_t from = old >= CLEAR_SCREEN.size() ? old - (CLEAR_SCREEN.size() - 1) : 0;
    std::size_t drop = k.bytes.rfind(CLEAR_SCREEN);
    if (drop == std::string::npos || drop < from) drop = 0;
    // A door that never clears keeps its newest bytes only.
    if (k.bytes.size() - drop > cap) drop = k.bytes.size() - cap;
    if (drop == 0) return;
    // The colours of the dropped bytes are folded into at_start before they go.
    follow_sgr(k.at_start, std::string_view(k.bytes).substr(0, drop));
    k.bytes.erase(0, drop);
}

std::string screen_keep_redraw(const ScreenKeep& k) {
    // The reset and clear come before at_start, so a leading kept clear repaints with at_start's
    // background.
    return "\x1b[0m\x1b[2J\x1b[H" + sgr_of(k.at_start) + k.bytes;
}

}  // namespace host
