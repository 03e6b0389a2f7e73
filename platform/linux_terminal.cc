// Raw mode, the code page 437 glyphs and the terminal renderer; see
// linux_terminal.h.
#include "platform/linux_terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/linux_signals.h"

namespace platform {

namespace {

// Code page 437 as the PC's character generator draws it.
constexpr char32_t CP437[256] = {
    0x2007, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,   // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,   // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    ' ', '!', '"', '#', '$', '%', '&', '\'', '(', ')', '*', '+', ',', '-', '.', '/',
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', ':', ';', '<', '=', '>', '?',
    '@', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O',
    'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', '[', '\\', ']', '^', '_',
    '`', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o',
    'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z', '{', '|', '}', '~', 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,   // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,   // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,   // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,   // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,   // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,   // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,   // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,   // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// One glyph's UTF-8 bytes and their count; the array holds up to four bytes, though the encoder
// below fills at most three.
struct Utf8Glyph {
    char bytes[4] = {};
    std::uint8_t len = 0;
};

// Every entry of CP437 lies below 0x10000, so one, two or three bytes always suffice. For example,
// 0x2588 (byte 0xDB) is at least 0x800 and takes the three-byte form E2 96 88.
constexpr Utf8Glyph encode_utf8(char32_t cp) {
    Utf8Glyph g;
    if (cp < 0x80) {
        g.bytes[0] = static_cast<char>(cp);
        g.len = 1;
    } else if (cp < 0x800) {
        g.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
        g.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
        g.len = 2;
    } else {
        g.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
        g.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        g.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
        g.len = 3;
    }
    return g;
}

// Built at compile time so that cp437_utf8 can return views into static storage; the views stay
// valid for the whole program.
struct Utf8Table {
    Utf8Glyph glyph[256];
    constexpr Utf8Table() {
        for (int i = 0; i < 256; ++i) glyph[i] = encode_utf8(CP437[i]);
    }
};
constexpr Utf8Table UTF8;

// ANSI colour number of each PC colour (PC: blue 1, red 4; ANSI: red 1, blue 4).
constexpr int ANSI_OF_PC[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Writes n in decimal, for n of zero or more. The do-while runs once for 0, giving "0". Digits are
// collected least significant first and then pushed in reverse, so 137 becomes "137".
void append_number(std::string& out, int n) {
    char buf[12];
    int len = 0;
    do {
        buf[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (len > 0) out.push_back(buf[--len]);
}

// CUP takes the row first, then the column, so x=10, y=3 appends "\x1b[3;10H".
void move_cursor(std::string& out, int x, int y) {
    out += "\x1b[";
    append_number(out, y);
    out.push_back(';');
    append_number(out, x);
    out.push_back('H');
}

// A cell that shows nothing: a blank glyph on black.
bool blank_cell(const Cell& c) {
    // Only the background bits (0x70) matter: a blank glyph shows no foreground, so its colour and
    // the blink bit are ignored. Cell{' ', 0x17} has a blue background, so it is not blank.
    return (c.ch == ' ' || c.ch == 0 || c.ch == 0xFF) && (c.attr & 0x70) == 0;
}

// The column of the last cell of row y that shows something; 0 for none.
int last_shown_column(const TextScreen& screen, int y) {
    // Scans from the right so that trailing blanks cost nothing to skip.
    for (int x = TextScreen::COLS; x >= 1; --x)
        if (!blank_cell(screen.at(x, y))) return x;
    return 0;
}

}  // namespace

bool raw_mode_enter(RawMode& raw, int fd, bool output_too, std::string_view leave) {
    // Refuses a second entry, so `saved` always holds the settings from before the first one.
    if (raw.on || !::isatty(fd)) return false;
    struct termios t;
    if (::tcgetattr(fd, &t) != 0) return false;
    // The copy is taken before any flag changes; raw_mode_leave and the guard restore from it.
    raw.saved = t;
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                        ICRNL | IXON | IXOFF);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    if (output_too) {
        t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
        t.c_cflag |= CS8;
    }
    // VMIN 1 with VTIME 0: a read blocks until at least one byte has come, with no inter-byte
    // timer.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    // The guard is held before the settings change, so a fatal signal just after tcsetattr still
    // restores the terminal.
    raw.guard = terminal_guard_hold(fd, &raw.saved, leave);
    // TCSANOW: what was typed ahead stays, to be read as keys.
    if (::tcsetattr(fd, TCSANOW, &t) != 0) {
        // On failure the terminal is unchanged, so the guard is dropped again and `raw` stays off.
        terminal_guard_release(raw.guard);
        raw.guard = -1;
        return false;
    }
    raw.fd = fd;
    raw.on = true;
    // Only a door's terminal (output_too) keeps unread input on leave; see raw_mode_leave.
    raw.keep_input = output_too;
    return true;
}

void raw_mode_leave(RawMode& raw) {
    if (!raw.on) return;
    // Cleared first, so a second call returns at once.
    raw.on = false;
    terminal_guard_release(raw.guard);
    raw.guard = -1;
    // The caller's unread bytes belong to the host after us; unread keys on
    // the sysop's terminal were meant for the door, not for the shell.
    ::tcsetattr(raw.fd, raw.keep_input ? TCSADRAIN : TCSAFLUSH, &raw.saved);
}

bool same_terminal(int a, int b) {
    struct stat sa, sb;
    if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0) return false;
    // Both must be character devices with the same device number. Two descriptors opened
    // separately on one terminal match, even though their inode data come from separate opens.
    return S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode) && sa.st_rdev == sb.st_rdev;
}

char32_t cp437_to_unicode(std::uint8_t ch) { return CP437[ch]; }

int cp437_from_unicode(char32_t cp) {
    // Printable ASCII sits at its own index in the table, so the search is skipped for it.
    if (cp >= 0x20 && cp < 0x7F) return static_cast<int>(cp);
    // Returns the first match; because every table entry is distinct, this is the only match.
    // 0x2588 gives 0xDB, and a code point with no entry (the euro sign) gives -1.
    for (int i = 0; i < 256; ++i)
        if (CP437[i] == cp) return i;
    return -1;
}

std::string_view cp437_utf8(std::uint8_t ch) {
    return std::string_view(UTF8.glyph[ch].bytes, UTF8.glyph[ch].len);
}

std::string sgr_for_attr(std::uint8_t attr) {
    // Starting with 0 resets every attribute, so the result does not depend on the SGR sent before
    // it.
    std::string out = "\x1b[0;";
    if (attr & 0x80) out += "5;";
    int fg = attr & 0x0F;
    // Bit 3 picks the bright range 90-97 and bits 0-2 the colour, through the PC-to-ANSI order.
    // For attr 0x1F, foreground 15 gives 90 + ANSI_OF_PC[7] = 97 and background 1 gives 40 + 4 =
    // 44: "\x1b[0;97;44m".
    append_number(out, (fg & 8 ? 90 : 30) + ANSI_OF_PC[fg & 7]);
    out.push_back(';');
    // Only bits 4-6 set the background; bit 7 went to blink (5) above.
    append_number(out, 40 + ANSI_OF_PC[(attr >> 4) & 7]);
    out.push_back('m');
    return out;
}

void render_frame(const TextScreen& now, TerminalFrame& shown, std::string& out, int rows) {
    // An invalid frame means the terminal's contents are unknown, so every cell is drawn.
    const bool full = !shown.valid;
    // The memcmp covers all 25 rows, even when only `rows` of them are drawn.
    if (!full && now.bells == shown.bells && now.cursor_visible == shown.cursor_visible &&
        now.cursor_x == shown.cursor_x && now.cursor_y == shown.cursor_y &&
        std::memcmp(now.cells.data(), shown.cells.data(), sizeof now.cells) == 0)
        return;

    if (full) {
        // Clear first: after a resize the terminal may show more than 80x25.
        out += "\x1b[0m\x1b[2J";
        // After the clear, the attribute and position in `shown` are unknown. A cursor of 0 never
        // equals a real column, so the first cell drawn always moves there.
        shown.sgr_attr = -1;
        shown.cursor_x = shown.cursor_y = 0;
    }
    // The cursor is hidden for the drawing so that it does not flash across changed cells; when it
    // is already hidden, nothing needs hiding.
    const bool hide_while_drawing = shown.cursor_visible || full;
    const std::size_t start = out.size();
    for (int y = 1; y <= rows; ++y) {
        for (int x = 1; x <= TextScreen::COLS; ++x) {
            std::size_t i = static_cast<std::size_t>((y - 1) * TextScreen::COLS + (x - 1));
            const Cell& c = now.cells[i];
            if (!full && c == shown.cells[i]) continue;
            // `start` is taken after the clear, so the hide is sent once, before the first changed
            // cell.
            if (out.size() == start && hide_while_drawing) out += "\x1b[?25l";
            // Consecutive changed cells on one row need no move, because `shown` follows the
            // cursor's advance.
            if (shown.cursor_x != x || shown.cursor_y != y) move_cursor(out, x, y);
            if (shown.sgr_attr != c.attr) {
                out += sgr_for_attr(c.attr);
                shown.sgr_attr = c.attr;
            }
            out += cp437_utf8(c.ch);
            shown.cells[i] = c;
            // With wrapping off, the cursor stays in the last column.
            shown.cursor_x = x < TextScreen::COLS ? x + 1 : 0;
            shown.cursor_y = y;
        }
    }
    bool drew_cells = out.size() != start;
    if (shown.cursor_x != now.cursor_x || shown.cursor_y != now.cursor_y) {
        move_cursor(out, now.cursor_x, now.cursor_y);
        shown.cursor_x = now.cursor_x;
        shown.cursor_y = now.cursor_y;
    }
    // The cursor is shown again after drawing, since the drawing hid it, or when it has just
    // become visible.
    if (now.cursor_visible && (full || drew_cells || !shown.cursor_visible))
        out += "\x1b[?25h";
    else if (!now.cursor_visible && (full || shown.cursor_visible))
        out += "\x1b[?25l";
    shown.cursor_visible = now.cursor_visible;

    // Unsigned subtraction counts correctly across a wrap of the counter. At most three bells are
    // rung for a burst. A full frame rings none, so bells counted before the first frame are only
    // recorded.
    unsigned rung = now.bells - shown.bells;
    if (!full)
        for (unsigned i = 0; i < rung && i < 3; ++i) out.push_back('\a');
    shown.bells = now.bells;
    shown.valid = true;
}

int short_view_top(const TextScreen& screen) {
    constexpr int last = TextScreen::ROWS;
    // A window that ends above row 25 leaves row 25 as the status row, which goes to the title
    // instead, so rows 1 to 24 are shown.
    if (screen.win_bottom < last) return 1;
    // A window that reaches row 25 drops row 1 when row 25 has the cursor or shows anything, even
    // a coloured blank.
    return screen.cursor_y == last || last_shown_column(screen, last) != 0 ? 2 : 1;
}

TextScreen short_view(const TextScreen& screen, int top) {
    constexpr auto COLS = static_cast<std::size_t>(TextScreen::COLS);
    // `top` must be 1 or 2; with 2, the copy reads cells 80 to 1999, the end of the array.
    const auto first = static_cast<std::size_t>(top - 1) * COLS;
    TextScreen view = screen;
    // Row 25 of the view is left blank, so a full-height render would draw nothing there.
    std::fill(view.cells.begin(), view.cells.end(), Cell{});
    std::copy_n(screen.cells.begin() + static_cast<std::ptrdiff_t>(first),
                static_cast<std::size_t>(SHORT_ROWS) * COLS, view.cells.begin());
    view.cursor_y = screen.cursor_y - (top - 1);
    // render_frame needs the cursor inside the drawn rows, so an out-of-view cursor is clamped and
    // hidden. For example, with the cursor on row 25 and top 1, cursor_y 25 becomes 24, invisible.
    if (view.cursor_y < 1 || view.cursor_y > SHORT_ROWS) {
        view.cursor_visible = false;
        view.cursor_y = std::clamp(view.cursor_y, 1, SHORT_ROWS);
    }
    return view;
}

std::string row_title(const TextScreen& screen, int y) {
    std::string out;
    int blanks = 0;
    for (int x = 1; x <= TextScreen::COLS; ++x) {
        const std::uint8_t ch = screen.at(x, y).ch;
        // Only the glyph counts here, not the colour: a status row on blue still trims its blanks.
        if (ch == ' ' || ch == 0 || ch == 0xFF) {
            ++blanks;
            continue;
        }
        // Blanks are added only before a following glyph, and only once something has been
        // written. Leading and trailing blanks therefore vanish, and a run of 20 inside becomes
        // two spaces.
        if (!out.empty()) out.append(static_cast<std::size_t>(std::min(blanks, 2)), ' ');
        blanks = 0;
        out += cp437_utf8(ch);
    }
    return out;
}

std::string title_sequence(std::string_view title) {
    // OSC 2 sets the window title and is ended by BEL.
    std::string out = "\x1b]2;";
    out += title;
    out.push_back('\a');
    return out;
}

void render_size_notice(int cols, int rows, std::string_view way_out, std::string& out) {
    const std::string lines[] = {
        "Terminal too small: " + std::to_string(cols) + "x" + std::to_string(rows) + ".",
        "The screen needs " + std::to_string(TextScreen::COLS) + "x" +
            std::to_string(SHORT_ROWS) + ".",
        "Make the window larger.",
        std::string(way_out),
    };
    // The notice hides the cursor and clears the whole terminal, which may be wider than 80
    // columns.
    out += "\x1b[0m\x1b[?25l\x1b[2J";
    int y = 0;
    for (const std::string& line : lines) {
        // Stops at the first empty line, so an empty `way_out` leaves three lines, or when the
        // rows run out. A 12x2 terminal gets two lines.
        if (line.empty() || ++y > rows) break;
        move_cursor(out, 1, y);
        // The max keeps a negative width from becoming a huge size_t.
        out += std::string_view(line).substr(0, static_cast<std::size_t>(std::max(cols, 0)));
    }
}

void render_kept_rows(const TextScreen& screen, int last_row, std::string& out) {
    // Clamping keeps the row loops inside the screen.
    last_row = std::clamp(last_row, 1, TextScreen::ROWS);
    int first = 1, last = last_row;
    while (first <= last && last_shown_column(screen, first) == 0) ++first;
    while (last >= first && last_shown_column(screen, last) == 0) --last;
    for (int y = first; y <= last; ++y) {
        // -1 forces an SGR before each row's first glyph, because the previous row ended with a
        // reset.
        int attr = -1;
        const int end = last_shown_column(screen, y);
        for (int x = 1; x <= end; ++x) {
            const Cell& c = screen.at(x, y);
            if (c.attr != attr) {
                out += sgr_for_attr(c.attr);
                attr = c.attr;
            }
            out += cp437_utf8(c.ch);
        }
        // "\r\n" returns to column 1 even when output post-processing is off.
        out += "\x1b[0m\r\n";
    }
}

bool write_all_fd(int fd, std::string_view data, unsigned* calls) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        // Every write call is counted, failed ones included; LinuxDisplay's tests read this count.
        if (calls) ++*calls;
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        // A write interrupted by a signal is retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            struct pollfd p{fd, POLLOUT, 0};
            // On a non-blocking descriptor the loop waits up to a second for room. An error or
            // hangup gives up, and a timeout simply tries the write again.
            int r = ::poll(&p, 1, 1000);
            if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return false;
            continue;
        }
        // Any other error, and a write that returns 0, ends with false.
        return false;
    }
    return true;
}

bool LinuxDisplay::start() {
    // Calling start again while drawing keeps the current frame state.
    if (on) return true;
    if (!::isatty(fd)) return false;
    // No settings are saved here, only TERMINAL_LEAVE, which a fatal signal or exit writes so the
    // terminal is not left on the alternate screen.
    guard = terminal_guard_hold(fd, nullptr, TERMINAL_LEAVE);
    on = true;
    // A fresh, invalid frame makes the first present draw every cell.
    shown = TerminalFrame{};
    notice_shown = false;
    title_pushed = false;
    title.clear();
    // The Linux console reads a title sequence as text.
    const char* term = std::getenv("TERM");
    // An unset TERM leaves titles on.
    titles = !(term && std::string_view(term).starts_with("linux"));
    // The size is known before the first present decides between the screen, the short view and
    // the notice.
    ask_size();
    // When the enter bytes cannot be written, stop undoes the start and start returns false.
    if (!write_all_fd(fd, TERMINAL_ENTER, &writes)) stop();
    return on;
}

void LinuxDisplay::stop() {
    if (!on) return;
    on = false;
    terminal_guard_release(guard);
    guard = -1;
    // Bytes built for a frame that was never written are dropped, so that the leave sequence goes
    // out alone in a single write.
    pending.clear();
    // The title pop goes before the leave bytes, while the terminal is still being drawn on.
    give_title_back();
    // A terminal without an alternate screen (the Linux console) keeps
    // whatever was drawn, the status row too: the rows kept go on a clean
    // terminal from its top instead. One with an alternate screen clears
    // only that, and the kept rows go below what it showed before.
    if (keep_last_screen) pending += TERMINAL_CLEAR;
    pending += TERMINAL_LEAVE;
    // The kept rows come after TERMINAL_LEAVE, so they land on the main screen.
    if (keep_last_screen) render_kept_rows(last, last.win_bottom, pending);
    write_all_fd(fd, pending, &writes);
}

void LinuxDisplay::invalidate() {
    // A full redraw and a fresh size notice both follow at the next present.
    shown.valid = false;
    notice_shown = false;
    ask_size();
}

bool LinuxDisplay::fits() const {
    // An unknown size (0) counts as fitting, so a terminal that does not tell its size is drawn on
    // as 80x25.
    if (!on || cols <= 0 || rows <= 0) return true;
    return cols >= TextScreen::COLS && rows >= SHORT_ROWS;
}

void LinuxDisplay::ask_size() {
    struct winsize ws {};
    // When the size cannot be read, both dimensions become 0, which fits() takes as fitting.
    if (::ioctl(fd, TIOCGWINSZ, &ws) != 0) ws = {};
    cols = ws.ws_col;
    rows = ws.ws_row;
}

void LinuxDisplay::present(const TextScreen& screen) {
    if (!on) return;
    // The copy is kept only when stop will need it.
    if (keep_last_screen) last = screen;
    pending.clear();
    if (!fits()) {
        // The notice is drawn once and stays until the size changes; invalidate clears
        // notice_shown so that it is redrawn if the terminal is still too small.
        if (!notice_shown) {
            give_title_back();
            render_size_notice(cols, rows, way_out, pending);
            notice_shown = true;
            shown.valid = false;    // the screen is drawn whole once it fits
        }
    } else if (rows > 0 && rows < TextScreen::ROWS) {
        notice_shown = false;
        draw_short(screen);
    } else {
        notice_shown = false;
        // Row 25 is drawn again, so the title taken from it is handed back.
        give_title_back();
        render_frame(screen, shown, pending);
    }
    // An unchanged screen makes no system call.
    if (pending.empty()) return;
    if (!write_all_fd(fd, pending, &writes)) {
        // The terminal is gone; nothing more can be shown on it.
        on = false;
        terminal_guard_release(guard);
        guard = -1;
    }
}

void LinuxDisplay::draw_short(const TextScreen& screen) {
    const int top = short_view_top(screen);
    render_frame(short_view(screen, top), shown, pending, SHORT_ROWS);
    // The title comes from row 25 only when that row is the status row. When top is 1 because row
    // 25 is blank, the title is left as it is.
    if (top == 1 && screen.win_bottom < TextScreen::ROWS) show_title(row_title(screen, TextScreen::ROWS));
}

void LinuxDisplay::show_title(const std::string& text) {
    // An unchanged title sends nothing.
    if (!titles || text == title) return;
    if (!title_pushed) {
        // The terminal's own title is pushed once, before the first title is set. From then on the
        // guard's leave bytes pop it too, so a fatal signal also gives the title back.
        pending += TITLE_PUSH;
        title_pushed = true;
        terminal_guard_set_leave(guard, std::string(TITLE_POP) + std::string(TERMINAL_LEAVE));
    }
    pending += title_sequence(text);
    title = text;
}

void LinuxDisplay::give_title_back() {
    if (!title_pushed) return;
    pending += TITLE_POP;
    title_pushed = false;
    title.clear();
    // The guard goes back to the plain leave bytes once the pop is pending.
    terminal_guard_set_leave(guard, TERMINAL_LEAVE);
}

void LinuxDisplay::plain_line(std::string_view text) {
    // Plain lines go to the log descriptor only while nothing is drawn, so they never land on the
    // drawn screen.
    if (on) return;
    std::string line(text);
    line.push_back('\n');
    write_all_fd(log, line);
}

}  // namespace platform
