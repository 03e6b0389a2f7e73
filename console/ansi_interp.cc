// The local ANSI interpreter: what is echoed on the local console passes
// through here, so escape sequences in texts move the local cursor and set
// the local colours instead of showing as garbage. The state survives
// between calls: the coded writer hands over one character at a time.
#include <cstdint>
#include <string>

#include "console/console.h"

namespace console {
namespace {

constexpr std::uint8_t ESC = 27;
constexpr std::uint8_t FF = 12;
constexpr std::uint8_t TAB = 9;
constexpr std::uint8_t CR = 13;
constexpr std::uint8_t SO = 14;
constexpr std::size_t SEQUENCE_MAX = 255;

// PC colours by ANSI colour index 0-7.
constexpr int NORMAL[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int BRIGHT[8] = {8, 12, 10, 14, 9, 13, 11, 15};
constexpr int BLINK = 16;

bool ends_sequence(std::uint8_t ch) {
    switch (ch) {
    case SO: case 'A': case 'B': case 'C': case 'D': case 'H': case 'J':
    case 'K': case 'f': case 'k': case 'm': case 's': case 'u':
        return true;
    default:
        return false;
    }
}

bool is_digit(const std::string& s, std::size_t i) {
    return i < s.size() && s[i] >= '0' && s[i] <= '9';
}

// Reads a number of at most two digits at position i (0-based) of the
// sequence. Returns false when no digit is there; on success i is left on
// the number's last digit.
bool read_number(const std::string& s, std::size_t& i, int& n) {
    if (!is_digit(s, i)) return false;
    n = s[i] - '0';
    if (is_digit(s, i + 1)) n = n * 10 + (s[++i] - '0');
    return true;
}

// The count of a cursor move: the number right after "[", 1 when missing.
int move_count(const std::string& s) {
    std::size_t i = 1;
    int n = 1;
    read_number(s, i, n);
    return n;
}

platform::TextScreen& screen(Console& c) { return c.os.screen; }

void move_by(Console& c, int dx, int dy) {
    int x = platform::screen_where_x(screen(c)) + dx;
    int y = platform::screen_where_y(screen(c)) + dy;
    platform::screen_goto(screen(c), x, y);
}

void cursor_right(Console& c, int n) {
    if (platform::screen_where_x(screen(c)) + n <= 80) move_by(c, n, 0);
}
void cursor_left(Console& c, int n) {
    if (platform::screen_where_x(screen(c)) - n >= 1) move_by(c, -n, 0);
}
void cursor_up(Console& c, int n) {
    if (platform::screen_where_y(screen(c)) - n >= 1) move_by(c, 0, -n);
}
void cursor_down(Console& c, int n) {
    if (platform::screen_where_y(screen(c)) + n <= 25) move_by(c, 0, n);
}

// "H" and "f": row, one separator, column; each 1 when missing.
void cursor_position(Console& c, const std::string& s) {
    std::size_t last = s.size() - 1;          // the final character
    std::size_t i = 1;
    int row = 1;
    if (read_number(s, i, row)) ++i;          // past the row's last digit
    ++i;                                      // the separator
    int col = 1;
    if (i < last) read_number(s, i, col);
    platform::screen_goto(screen(c), col, row);
}

void set_fg(Console& c, int colour) { set_local_foreground(c, colour); }

// One parameter of an "m" or "J" sequence.
void local_ansi_attribute(Console& c, int n) {
    LocalAnsiState& a = c.ansi;
    if (n == 0) {
        a.reset_seen = a.attr_touched = true;
        a.bold = a.blink = false;
    } else if (n == 1) {
        a.bold = true;
    } else if (n == 2) {
        platform::screen_clear(screen(c));
        a.attr_touched = true;
    } else if (n == 5) {
        a.blink = true;
        a.attr_touched = true;
    } else if (n >= 30 && n <= 37) {
        a.last_colour = static_cast<std::uint16_t>(n - 30);
        a.attr_touched = a.fg_given = true;
        int colour = a.bold ? BRIGHT[a.last_colour] : NORMAL[a.last_colour];
        set_fg(c, a.blink ? colour + BLINK : colour);
    } else if (n >= 40 && n <= 47) {
        set_local_background(c, NORMAL[n - 40]);
        a.attr_touched = a.bg_given = true;
    }
}

// After the parameters of an "m" or "J": settles the colours from the
// flags the parameters left, as a PC ANSI driver does.
void settle_colours(Console& c) {
    LocalAnsiState& a = c.ansi;
    if (a.reset_seen) {
        if (!a.fg_given && !a.bg_given) {
            set_fg(c, 7);
            set_local_background(c, 0);
            a.last_colour = 7;
        } else if (!a.fg_given) {
            set_fg(c, 7);
            a.last_colour = 7;
        }
        if (!a.fg_given) {
            if (a.bold && a.blink)
                set_fg(c, BRIGHT[a.last_colour] + BLINK);
            else if (a.blink)
                set_fg(c, NORMAL[a.last_colour] + BLINK);
            else if (a.bold)
                set_fg(c, BRIGHT[a.last_colour]);
        }
        if (a.fg_given && !a.bg_given) set_local_background(c, 0);
    }
    if (!a.attr_touched) set_fg(c, BRIGHT[a.last_colour]);
    if (!a.fg_given) {
        if (a.bold)
            set_fg(c, BRIGHT[a.last_colour] + (a.blink ? BLINK : 0));
        else if (a.blink)
            set_fg(c, NORMAL[a.last_colour] + BLINK);
    }
    a.reset_seen = a.attr_touched = a.fg_given = a.bg_given = false;
}

void colour_sequence(Console& c, const std::string& s) {
    std::size_t last = s.size() - 1;
    for (std::size_t i = 1; i < last; ++i) {
        int n = 0;
        if (read_number(s, i, n)) local_ansi_attribute(c, n);
    }
    settle_colours(c);
}

// Carries out a whole sequence: "[", the parameters, the final character.
void local_ansi_sequence(Console& c, const std::string& s) {
    switch (static_cast<std::uint8_t>(s.back())) {
    case 'K': case 'k': platform::screen_clear_eol(screen(c)); break;
    case 's':
        c.ansi.saved_x = static_cast<std::uint16_t>(platform::screen_where_x(screen(c)));
        c.ansi.saved_y = static_cast<std::uint16_t>(platform::screen_where_y(screen(c)));
        break;
    case 'u': platform::screen_goto(screen(c), c.ansi.saved_x, c.ansi.saved_y); break;
    case 'C': cursor_right(c, move_count(s)); break;
    case 'D': cursor_left(c, move_count(s)); break;
    case 'A': cursor_up(c, move_count(s)); break;
    case 'B': cursor_down(c, move_count(s)); break;
    case 'H': case 'f': cursor_position(c, s); break;
    case 'm': case 'J': colour_sequence(c, s); break;
    case SO:
        platform::screen_write(screen(c), s);
        platform::screen_write(screen(c), "\r\n");
        break;
    default: break;
    }
}

void write_tab(Console& c) {
    do {
        platform::screen_put(screen(c), ' ');
    } while (platform::screen_where_x(screen(c)) % 8 != 0);
}

// A character while a sequence is open.
void sequence_char(Console& c, std::uint8_t ch) {
    LocalAnsiState& a = c.ansi;
    if (a.esc_pending) {
        if (ch != '[') {
            // A lone ESC: it is shown as a glyph and the character after it
            // is shown as usual, so nothing the text holds is dropped.
            a.in_escape = a.esc_pending = false;
            a.bold = a.blink = false;
            a.sequence.clear();
            platform::screen_put(screen(c), ESC);
            platform::screen_put(screen(c), ch);
            return;
        }
        a.esc_pending = false;
    }
    if (a.sequence.size() < SEQUENCE_MAX)
        a.sequence.push_back(static_cast<char>(ch));
    else if (ends_sequence(ch))
        a.sequence.back() = static_cast<char>(ch);   // a cut sequence keeps its final
    if (ch == CR) {
        a.in_escape = false;
        a.sequence.clear();
    } else if (ends_sequence(ch)) {
        a.in_escape = false;
        std::string s = std::move(a.sequence);
        a.sequence.clear();
        local_ansi_sequence(c, s);
    }
}

}  // namespace

void local_ansi_write(Console& c, std::string_view text) {
    for (char raw : text) {
        auto ch = static_cast<std::uint8_t>(raw);
        if (ch == FF) {
            platform::screen_clear(screen(c));
        } else if (ch == TAB) {
            write_tab(c);
        } else if (ch == ESC) {
            c.ansi.in_escape = c.ansi.esc_pending = true;
        } else if (c.ansi.in_escape) {
            sequence_char(c, ch);
        } else {
            platform::screen_put(screen(c), ch);
        }
    }
}

void local_ansi_reset(Console& c) {
    c.ansi.in_escape = false;
    c.ansi.esc_pending = false;
    c.ansi.sequence.clear();
    c.ansi.bold = false;
    c.ansi.blink = false;
}

}  // namespace console
