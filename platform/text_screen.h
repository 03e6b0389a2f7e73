// The local console: an 80x25 PC text screen held as plain data.
//
// Each cell is a code page 437 byte and an attribute (bits 0-3 foreground,
// 4-6 background, 7 blink). Output goes through a text window, as the
// console library of the PC offers it: positions are relative to the window,
// a position outside it is ignored, LF at the window's bottom scrolls the
// window, and a character written at its right edge wraps. The model is
// drawn by a Display (display.h).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace platform {

struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
};

struct TextScreen {
    static constexpr int COLS = 80;
    static constexpr int ROWS = 25;

    std::array<Cell, COLS * ROWS> cells{};
    // Window, 1-based screen coordinates, inclusive.
    int win_left = 1, win_top = 1, win_right = COLS, win_bottom = ROWS;
    // Cursor, 1-based screen coordinates.
    int cursor_x = 1, cursor_y = 1;
    std::uint8_t attr = 0x07;
    bool cursor_visible = true;
    unsigned bells = 0;             // bells sounded so far

    Cell& at(int x, int y) { return cells[(y - 1) * COLS + (x - 1)]; }
    const Cell& at(int x, int y) const { return cells[(y - 1) * COLS + (x - 1)]; }
};

// Sets the window; the cursor goes to its top left. Ignored when invalid.
void screen_window(TextScreen& s, int left, int top, int right, int bottom);
// Clears the window with the current attribute; cursor to its top left.
void screen_clear(TextScreen& s);
// Clears from the cursor to the window's right edge.
void screen_clear_eol(TextScreen& s);
// Moves the cursor to column x, row y of the window; ignored outside it.
void screen_goto(TextScreen& s, int x, int y);
int screen_where_x(const TextScreen& s);   // column in the window
int screen_where_y(const TextScreen& s);   // row in the window
// Foreground 0-31: 0-15 the colours, 16 and above the same with blink.
void screen_text_colour(TextScreen& s, int fg);
// Background 0-7.
void screen_text_background(TextScreen& s, int bg);
// One byte: CR, LF, backspace and bell act; every other byte is a glyph.
void screen_put(TextScreen& s, std::uint8_t ch);
void screen_write(TextScreen& s, std::string_view text);
// Text of a screen row (1-based), as bytes, for tests and tools.
std::string_view screen_row_text(const TextScreen& s, int y, char* buf80);

}  // namespace platform
