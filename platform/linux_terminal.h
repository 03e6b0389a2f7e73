// The terminal the program was started from: raw mode, and the local
// console model drawn on it.
//
// Three layers, each usable alone: raw mode (RawMode, also used for the
// caller's line when it is a terminal), the glyph table and frame renderer
// (pure: a model in, terminal bytes out), and LinuxDisplay, which writes
// the renderer's bytes to the terminal once a local session switches it on.
//
// The terminal may be any size. The 80x25 screen is drawn at its top left
// when it fits. A terminal of 24 rows (what most terminals open at) shows
// 24 of them: a screen whose text window ends above row 25 shows its window
// whole, and its row 25 (the status row) goes to the terminal's title, its
// own title kept on the terminal's title stack and given back when the
// screen has its 25 rows again or the terminal is given back; a window
// reaching row 25 shows the 24 rows that hold the cursor and row 25's text.
// On a smaller terminal a short notice of the size needed, and of the way
// out, stands in its place until a resize (SIGWINCH) makes room, and the
// screen is then drawn whole again. A terminal that does not tell its size
// (0x0, as a serial console may) is taken to fit.
#pragma once

#include <termios.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/display.h"
#include "platform/text_screen.h"

namespace platform {

// A terminal in raw mode, restored on leave, at process exit and on a fatal
// signal (the terminal guard, linux_signals.h).
struct RawMode {
    int fd = -1;
    int guard = -1;
    bool on = false;
    bool keep_input = false;        // leave unread input for whoever reads next
    struct termios saved {};
};
// Puts fd in raw mode when it is a terminal: no echo, no line editing, no
// signal keys, no CR/LF translation of input; with `output_too`, output is
// passed as it is as well, and unread input is kept for whoever reads the
// terminal next (the host, after a door). Returns false (and changes
// nothing) otherwise.
// `leave` is written to fd before the settings are restored.
bool raw_mode_enter(RawMode& raw, int fd, bool output_too, std::string_view leave = {});
// Restores the saved settings; does nothing when not in raw mode.
void raw_mode_leave(RawMode& raw);
// True when a and b are the same terminal device.
bool same_terminal(int a, int b);

// The Unicode code point of a code page 437 byte, as the PC draws it
// (0x01-0x1F and 0x7F are the PC's pictures, 0x00 a blank).
char32_t cp437_to_unicode(std::uint8_t ch);
// The code page 437 byte drawn as code point cp; -1 when there is none.
int cp437_from_unicode(char32_t cp);
// The UTF-8 bytes of a code page 437 byte.
std::string_view cp437_utf8(std::uint8_t ch);

// What the terminal shows, as far as the renderer has put it there.
struct TerminalFrame {
    bool valid = false;             // false: the terminal's contents are unknown
    std::array<Cell, TextScreen::COLS * TextScreen::ROWS> cells{};
    int cursor_x = 0, cursor_y = 0; // where the terminal's cursor is; 0 unknown
    bool cursor_visible = true;
    int sgr_attr = -1;              // attribute of the last SGR sent; -1 unknown
    unsigned bells = 0;
};

// The SGR sequence that selects a PC attribute (ESC [ 0 ; ... m).
std::string sgr_for_attr(std::uint8_t attr);
// Appends to out the bytes that bring a terminal showing `shown` up to
// `now` (only what changed; nothing when nothing did) and updates shown.
// Only the rows 1 to `rows` are drawn; the cursor must be among them.
void render_frame(const TextScreen& now, TerminalFrame& shown, std::string& out,
                  int rows = TextScreen::ROWS);

// The fewest rows the screen is drawn on: one short of it.
inline constexpr int SHORT_ROWS = TextScreen::ROWS - 1;
// The first row of `screen` that a terminal of SHORT_ROWS rows shows: 1
// when the text window ends above row 25 (that row is then the status row)
// or when row 25 is blank and the cursor is not on it; 2 otherwise.
int short_view_top(const TextScreen& screen);
// The SHORT_ROWS rows of `screen` from `top` on, moved to the top of a
// screen, the rows below them blank; the cursor is hidden when it is on a
// row left out.
TextScreen short_view(const TextScreen& screen, int top);
// Row y of `screen` as a terminal's title: its glyphs in UTF-8 (control
// bytes are the PC's pictures, never control characters), without the
// blanks at either end, each run of blanks inside shortened to two.
std::string row_title(const TextScreen& screen, int y);

// The terminal's title: kept on its title stack, set (OSC 2), and given
// back (the title left empty first, for a terminal without a stack).
inline constexpr std::string_view TITLE_PUSH = "\x1b[22;0t";
inline constexpr std::string_view TITLE_POP = "\x1b]2;\x07\x1b[23;0t";
std::string title_sequence(std::string_view title);

// Appends the notice shown instead of the screen on a terminal of
// cols x rows that is too small for it: it clears the terminal and writes a
// few short lines, each cut to the width, as many as there are rows;
// `way_out`, when given, is the last of them.
void render_size_notice(int cols, int rows, std::string_view way_out, std::string& out);
// Appends the rows 1 to last_row of `screen` that hold something, from the
// first such row to the last, each in its colours and cut after its last
// glyph, ending the colours after each row: what stays on the terminal
// once it is given back.
void render_kept_rows(const TextScreen& screen, int last_row, std::string& out);

// Bytes that prepare a terminal for drawing and that give it back.
inline constexpr std::string_view TERMINAL_ENTER = "\x1b[?1049h\x1b[?7l\x1b[0m\x1b[2J";
inline constexpr std::string_view TERMINAL_LEAVE = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
// Clears what was drawn, the cursor at the top left: before TERMINAL_LEAVE
// when the last screen is kept.
inline constexpr std::string_view TERMINAL_CLEAR = "\x1b[0m\x1b[H\x1b[2J";

struct LinuxDisplay final : Display {
    explicit LinuxDisplay(int out_fd = 1, int log_fd = 2) : fd(out_fd), log(log_fd) {}
    ~LinuxDisplay() override { stop(); }
    LinuxDisplay(const LinuxDisplay&) = delete;
    LinuxDisplay& operator=(const LinuxDisplay&) = delete;

    // Starts drawing on the terminal (alternate screen), when out_fd is one.
    // Returns drawn().
    bool start();
    // Gives the terminal back as it was; idempotent. With keep_last_screen
    // the text window's rows of the last screen presented are then written
    // below what the terminal showed before (from the top of a terminal
    // without an alternate screen, cleared first), so what the program said
    // last stays in view, and only that.
    void stop();
    // The terminal was resized (or its contents lost): its size is asked
    // again, and everything is drawn anew at the next present.
    void invalidate();
    // True when the screen can be shown on the terminal, at least 80x24
    // (or nothing is drawn, or the terminal does not tell its size). Keys
    // typed on the terminal wait while it is false (LinuxKeyboard::shown_on).
    bool fits() const;

    bool drawn() override { return on; }
    // One write per present with changes; no system call without.
    void present(const TextScreen& screen) override;
    void plain_line(std::string_view text) override;

    int fd;
    int log;
    bool on = false;
    int guard = -1;
    bool keep_last_screen = false;
    std::string way_out;            // the size notice's line on how to leave
    bool titles = true;             // the terminal takes title sequences
    int cols = 0, rows = 0;         // the terminal's size; 0 when it does not tell
    bool notice_shown = false;      // the size notice stands on the terminal
    bool title_pushed = false;      // the terminal's own title is on its stack
    std::string title;              // the title set since
    unsigned writes = 0;            // write calls made (for tests and benchmarks)
    TerminalFrame shown;
    TextScreen last;                // the last screen presented (keep_last_screen)
    std::string pending;

private:
    void ask_size();
    void draw_short(const TextScreen& screen);
    void show_title(const std::string& text);
    void give_title_back();
};

// Writes all of data to fd, riding out EINTR and EAGAIN; false on failure.
bool write_all_fd(int fd, std::string_view data, unsigned* calls = nullptr);

}  // namespace platform
