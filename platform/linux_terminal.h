// The terminal the program was started from: raw mode, and the local
// console model drawn on it.
//
// Three layers, each usable alone: raw mode (RawMode, also used for the
// caller's line when it is a terminal), the glyph table and frame renderer
// (pure: a model in, terminal bytes out), and LinuxDisplay, which writes
// the renderer's bytes to the terminal once a local session switches it on.
//
// The terminal may be any size. The 80x25 screen is drawn at its top left
// when it fits; on a smaller terminal a short notice of the size needed
// stands in its place until a resize (SIGWINCH) makes room, and the screen
// is then drawn whole again. A terminal that does not tell its size (0x0,
// as a serial console may) is taken to fit.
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
void render_frame(const TextScreen& now, TerminalFrame& shown, std::string& out);

// Appends the notice shown instead of the screen on a terminal of
// cols x rows that is too small for it: it clears the terminal and writes a
// few short lines, each cut to the width, as many as there are rows.
void render_size_notice(int cols, int rows, std::string& out);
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
    // True when the 80x25 screen fits on the terminal (or nothing is drawn,
    // or the terminal does not tell its size). Keys typed on the terminal
    // wait while it is false (LinuxKeyboard::shown_on).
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
    int cols = 0, rows = 0;         // the terminal's size; 0 when it does not tell
    bool notice_shown = false;      // the size notice stands on the terminal
    unsigned writes = 0;            // write calls made (for tests and benchmarks)
    TerminalFrame shown;
    TextScreen last;                // the last screen presented (keep_last_screen)
    std::string pending;

private:
    void ask_size();
};

// Writes all of data to fd, riding out EINTR and EAGAIN; false on failure.
bool write_all_fd(int fd, std::string_view data, unsigned* calls = nullptr);

}  // namespace platform
