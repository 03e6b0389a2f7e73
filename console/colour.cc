// Colour changes: the local console gets the attribute directly, the
// caller gets an ANSI SGR sequence built with the fewest resets the
// transition between two colour classes needs.
//
// Bold and blink can only be switched off by a reset (0), and a reset also
// drops the background, so a transition that resets sends a non-black
// background again.
#include <string>

#include "console/console.h"

namespace console {
namespace {

// ANSI colour number offsets by PC base colour 0-7.
constexpr int ANSI_OF_PC[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int ansi_foreground(int colour) { return 30 + ANSI_OF_PC[colour % 8]; }
int ansi_background(int colour) { return 40 + ANSI_OF_PC[colour % 8]; }

// Colour class of a foreground: 0 normal, 1 bright, 2 blinking, 3 bright
// blinking.
int colour_class(int fg) { return fg / 8; }

// Attribute prefix by [class of new][class of current]. A prefix that
// starts with "0;" is a reset.
constexpr const char* PREFIX[4][4] = {
    {"", "0;", "0;", "0;"},
    {"1;", "", "0;1;", "0;1;"},
    {"5;", "0;5;", "", "0;5;"},
    {"1;5;", "5;", "1;", ""},
};

bool is_reset(const char* prefix) { return prefix[0] == '0'; }

void send_sgr(Console& c, const std::string& params) {
    send_remote(c, "\x1b[" + params + "m");
}

}  // namespace

void set_local_foreground(Console& c, int colour) {
    platform::screen_text_colour(c.os.screen, colour);
    c.door.local_fg = static_cast<std::uint16_t>(colour);
}

void set_local_background(Console& c, int colour) {
    platform::screen_text_background(c.os.screen, colour);
    c.door.local_bg = static_cast<std::uint16_t>(colour);
}

void set_foreground(Console& c, int fg) {
    if (fg < 0 || fg > 31 || fg == c.door.cur_fg) return;
    set_local_foreground(c, fg);
    if (!c.door.local_mode) {
        if (fg == 7 && c.door.cur_bg == 0) {
            send_sgr(c, "0");
        } else {
            const char* prefix = PREFIX[colour_class(fg)][colour_class(c.door.cur_fg)];
            std::string params = prefix + std::to_string(ansi_foreground(fg));
            if (is_reset(prefix) && c.door.cur_bg != 0)
                params += ";" + std::to_string(ansi_background(c.door.cur_bg));
            send_sgr(c, params);
        }
    }
    c.door.cur_fg = static_cast<std::uint8_t>(fg);
}

void set_background(Console& c, int bg) {
    if (bg < 0 || bg > 7 || bg == c.door.cur_bg) return;
    set_local_background(c, bg);
    c.door.cur_bg = static_cast<std::uint8_t>(bg);
    if (c.door.local_mode) return;
    if (c.door.cur_fg == 7 && bg == 0)
        send_sgr(c, "0");
    else
        send_sgr(c, std::to_string(ansi_background(bg)));
}

void set_colour(Console& c, int fg, int bg) {
    if (fg < 0 || fg > 31 || bg < 0 || bg > 7) return;
    bool fg_same = fg == c.door.cur_fg;
    bool bg_same = bg == c.door.cur_bg;
    if (fg_same && bg_same) return;
    if (fg_same) return set_background(c, bg);
    if (bg_same) return set_foreground(c, fg);

    set_local_foreground(c, fg);
    set_local_background(c, bg);
    if (!c.door.local_mode) {
        if (fg == 7 && bg == 0) {
            send_sgr(c, "0");
        } else {
            const char* prefix = PREFIX[colour_class(fg)][colour_class(c.door.cur_fg)];
            std::string params = prefix + std::to_string(ansi_foreground(fg));
            if (!(is_reset(prefix) && bg == 0)) params += ";" + std::to_string(ansi_background(bg));
            send_sgr(c, params);
        }
    }
    c.door.cur_fg = static_cast<std::uint8_t>(fg);
    c.door.cur_bg = static_cast<std::uint8_t>(bg);
}

}  // namespace console
