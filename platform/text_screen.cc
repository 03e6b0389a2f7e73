// The local console model; see text_screen.h.
#include "platform/text_screen.h"

#include <algorithm>

namespace platform {

// Rejects any window that leaves the 80x25 screen or has its edges crossed, such as (5,5,4,10)
// where left > right. Nothing changes then, not even the cursor.
void screen_window(TextScreen& s, int left, int top, int right, int bottom) {
    if (left < 1 || top < 1 || right > TextScreen::COLS || bottom > TextScreen::ROWS ||
        left > right || top > bottom)
        return;
    s.win_left = left;
    s.win_top = top;
    s.win_right = right;
    s.win_bottom = bottom;
    s.cursor_x = left;
    s.cursor_y = top;
}

// Fills columns x1 to x2 of row y, both included, with blanks in the current attribute. If x1 > x2
// it writes nothing.
static void clear_cells(TextScreen& s, int y, int x1, int x2) {
    for (int x = x1; x <= x2; ++x) s.at(x, y) = Cell{' ', s.attr};
}

void screen_clear(TextScreen& s) {
    for (int y = s.win_top; y <= s.win_bottom; ++y) clear_cells(s, y, s.win_left, s.win_right);
    s.cursor_x = s.win_left;
    s.cursor_y = s.win_top;
}

void screen_clear_eol(TextScreen& s) {
    if (s.cursor_x <= s.win_right) clear_cells(s, s.cursor_y, s.cursor_x, s.win_right);
}

// Turns window-relative coordinates into screen ones. With win_left 10, x=3 gives ax=12. The x < 1
// and y < 1 checks stop a position left of or above the window.
void screen_goto(TextScreen& s, int x, int y) {
    int ax = s.win_left + x - 1;
    int ay = s.win_top + y - 1;
    if (x < 1 || y < 1 || ax > s.win_right || ay > s.win_bottom) return;
    s.cursor_x = ax;
    s.cursor_y = ay;
}

// These reverse screen_goto, so after screen_goto(s, 3, 2) they report 3 and 2.
int screen_where_x(const TextScreen& s) { return s.cursor_x - s.win_left + 1; }
int screen_where_y(const TextScreen& s) { return s.cursor_y - s.win_top + 1; }

// Keeps the background bits, puts the low nibble of fg into bits 0-3, and turns fg bit 4 into the
// blink bit. For example, fg 20 (14h) gives 04h | 80h = 84h.
void screen_text_colour(TextScreen& s, int fg) {
    std::uint8_t blink = (fg & 0x10) ? 0x80 : 0x00;
    s.attr = static_cast<std::uint8_t>((s.attr & 0x70) | (fg & 0x0F) | blink);
}

// The mask 8Fh keeps the foreground and blink bits. The background goes into bits 4-6, so bg 1
// gives 10h.
void screen_text_background(TextScreen& s, int bg) {
    s.attr = static_cast<std::uint8_t>((s.attr & 0x8F) | ((bg & 0x07) << 4));
}

// Moves each window row up by one, inside the window's columns only, then blanks the bottom row. A
// one-row window is just cleared.
static void scroll_up(TextScreen& s) {
    for (int y = s.win_top; y < s.win_bottom; ++y)
        for (int x = s.win_left; x <= s.win_right; ++x) s.at(x, y) = s.at(x, y + 1);
    clear_cells(s, s.win_bottom, s.win_left, s.win_right);
}

// Leaves the column alone, so a bare LF continues under the next character.
static void line_feed(TextScreen& s) {
    if (s.cursor_y < s.win_bottom)
        ++s.cursor_y;
    else
        scroll_up(s);
}

void screen_put(TextScreen& s, std::uint8_t ch) {
    switch (ch) {
    case 13: s.cursor_x = s.win_left; return;
    case 10: line_feed(s); return;
    case 8:
        if (s.cursor_x > s.win_left) --s.cursor_x;
        return;
    // The bell only counts. It draws nothing and does not move the cursor.
    case 7: ++s.bells; return;
    default: break;
    }
    s.at(s.cursor_x, s.cursor_y) = Cell{ch, s.attr};
    // Past the right edge the cursor returns to the left edge and takes a line feed. Filling the
    // window's last cell therefore scrolls at once.
    if (++s.cursor_x > s.win_right) {
        s.cursor_x = s.win_left;
        line_feed(s);
    }
}

void screen_write(TextScreen& s, std::string_view text) {
    for (char c : text) screen_put(s, static_cast<std::uint8_t>(c));
}

// buf80 must hold 80 bytes. The returned view points into it and lives only as long as it does.
std::string_view screen_row_text(const TextScreen& s, int y, char* buf80) {
    for (int x = 1; x <= TextScreen::COLS; ++x) buf80[x - 1] = static_cast<char>(s.at(x, y).ch);
    return std::string_view(buf80, TextScreen::COLS);
}

}  // namespace platform
