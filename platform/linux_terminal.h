// The terminal the program was started from: raw mode, and the local
// console model drawn on it.
//
// Three layers, each usable alone: raw mode (RawMode, also used for the
// caller's line when it is a terminal), the glyph table and frame renderer
// (pure: a model in, terminal bytes out), and LinuxDisplay, which writes
// the renderer's bytes to the terminal once a local session switches it on.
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

// Bytes that prepare a terminal for drawing and that give it back.
inline constexpr std::string_view TERMINAL_ENTER = "\x1b[?1049h\x1b[?7l\x1b[0m\x1b[2J";
inline constexpr std::string_view TERMINAL_LEAVE = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";

struct LinuxDisplay final : Display {
    explicit LinuxDisplay(int out_fd = 1, int log_fd = 2) : fd(out_fd), log(log_fd) {}
    ~LinuxDisplay() override { stop(); }
    LinuxDisplay(const LinuxDisplay&) = delete;
    LinuxDisplay& operator=(const LinuxDisplay&) = delete;

    // Starts drawing on the terminal (alternate screen), when out_fd is one.
    // Returns drawn().
    bool start();
    // Gives the terminal back as it was; idempotent.
    void stop();
    // The terminal's contents are lost (resized): redraw all at next present.
    void invalidate() { shown.valid = false; }

    bool drawn() override { return on; }
    // One write per present with changes; no system call without.
    void present(const TextScreen& screen) override;
    void plain_line(std::string_view text) override;

    int fd;
    int log;
    bool on = false;
    int guard = -1;
    unsigned writes = 0;            // write calls made (for tests and benchmarks)
    TerminalFrame shown;
    std::string pending;
};

// Writes all of data to fd, riding out EINTR and EAGAIN; false on failure.
bool write_all_fd(int fd, std::string_view data, unsigned* calls = nullptr);

}  // namespace platform
