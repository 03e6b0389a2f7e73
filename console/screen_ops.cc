// Screen control: clear, clear to end of line and cursor position on both
// sides (the caller gets the ANSI sequence, the local console the matching
// operation on its text window); the local cursor's visibility.
#include <string>

#include "console/console.h"

namespace console {

void clear_screen(Console& c) {
    if (c.door.graphics_mode <= 2) return;
    if (!c.door.local_mode) send_remote(c, "\x1b[2J");
    platform::screen_clear(c.os.screen);
}

void clear_to_eol(Console& c) {
    if (!c.door.local_mode) send_remote(c, "\x1b[K");
    platform::screen_clear_eol(c.os.screen);
}

void goto_xy(Console& c, int x, int y) {
    platform::screen_goto(c.os.screen, x, y);
    if (!c.door.local_mode)
        send_remote(c, "\x1b[" + std::to_string(y) + ";" + std::to_string(x) + "f");
}

void hide_cursor(Console& c) { c.os.screen.cursor_visible = false; }

void show_cursor(Console& c) { c.os.screen.cursor_visible = true; }

}  // namespace console
