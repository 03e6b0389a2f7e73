// The setup's console; see setup_console.h.
#include "setup/setup_console.h"

#include "platform/text.h"
#include "platform/text_screen.h"

namespace setup {

namespace {

constexpr std::uint8_t KEY_BACKSPACE = 8;
constexpr std::uint8_t KEY_ENTER = 13;
constexpr std::uint8_t KEY_DELETE = 127;   // what many terminals send for Backspace

// How long a key wait blocks at a time. Nothing on the setup's screen moves
// while it waits, so it may sleep long.
constexpr int KEY_IDLE_MS = 500;

struct SetupColour {
    char code;
    std::uint8_t attr;      // the console's foreground bits, blink included
};

// The setup's colour table. Unlike the door's, "`(" blinks and "`)" means
// nothing here.
constexpr SetupColour SETUP_COLOURS[] = {
    {'1', 0x01}, {'2', 0x02}, {'3', 0x03}, {'4', 0x04}, {'5', 0x05},
    {'6', 0x06}, {'7', 0x07}, {'8', 0x08}, {'9', 0x09}, {'0', 0x0A},
    {'!', 0x0B}, {'@', 0x0C}, {'#', 0x0D}, {'$', 0x0E}, {'%', 0x0F},
    {'(', 0x84},
};

void apply_code(platform::TextScreen& s, char code) {
    for (const auto& c : SETUP_COLOURS)
        if (c.code == code) {
            s.attr = static_cast<std::uint8_t>((s.attr & 0x70) | c.attr);
            return;
        }
}

// Takes back the last character echoed, across a wrapped screen line too.
void erase_last(platform::TextScreen& s) {
    if (s.cursor_x > s.win_left) {
        --s.cursor_x;
    } else if (s.cursor_y > s.win_top) {
        --s.cursor_y;
        s.cursor_x = s.win_right;
    } else {
        return;
    }
    s.at(s.cursor_x, s.cursor_y) = platform::Cell{' ', s.attr};
}

}  // namespace

void setup_write_coded(platform::Services& os, std::string_view text, int line_end) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '`') {
            platform::screen_put(os.screen, static_cast<std::uint8_t>(text[i]));
            continue;
        }
        if (i + 1 >= text.size()) break;
        apply_code(os.screen, text[++i]);
    }
    if (line_end == LINE_END) platform::screen_write(os.screen, "\r\n");
}

void setup_write_line(platform::Services& os, std::string_view text) {
    platform::screen_write(os.screen, text);
    platform::screen_write(os.screen, "\r\n");
}

void setup_clear_screen(platform::Services& os) { platform::screen_clear(os.screen); }

std::uint8_t setup_read_key(platform::Services& os) {
    while (!os.keyboard.key_pressed()) platform::idle(os, KEY_IDLE_MS);
    return os.keyboard.read_key();
}

std::uint8_t setup_read_plain_key(platform::Services& os) {
    for (;;) {
        std::uint8_t k = setup_read_key(os);
        if (k >= 1 && k <= 126) return k;
    }
}

std::string setup_read_line(platform::Services& os, std::size_t max) {
    std::string line;
    for (;;) {
        std::uint8_t k = setup_read_key(os);
        if (k == 0) {
            setup_read_key(os);     // the scan code of an extended key
        } else if (k == KEY_ENTER) {
            platform::screen_write(os.screen, "\r\n");
            return line;
        } else if (k == KEY_BACKSPACE || k == KEY_DELETE) {
            if (!line.empty()) {
                line.pop_back();
                erase_last(os.screen);
            }
        } else if (k >= 32 && line.size() < max) {
            line.push_back(static_cast<char>(k));
            platform::screen_put(os.screen, k);
        }
    }
}

void setup_more_prompt(platform::Services& os) {
    setup_write_coded(os, "`0<`2MoRE`0>`7", NO_LINE_END);
    setup_read_plain_key(os);
    setup_write_line(os);
}

char setup_ask_choice(platform::Services& os, char default_key, std::string_view accepted) {
    const char d = platform::upper_char(default_key);
    const std::string keys = upper_case_text(accepted);
    setup_write_line(os);
    setup_write_coded(os, std::string("`$  Your choice `#[`%") + d + "`#]`0>>>---> `%", NO_LINE_END);
    char chosen = 0;
    while (chosen == 0) {
        std::uint8_t k = setup_read_key(os);
        if (k == 0) {
            // An extended key: its scan code is no choice, whatever letter
            // it happens to share a code with.
            setup_read_key(os);
        } else if (k == ' ' || k == KEY_ENTER) {
            chosen = d;
        } else if (keys.find(platform::upper_char(static_cast<char>(k))) != std::string::npos) {
            chosen = platform::upper_char(static_cast<char>(k));
        }
    }
    platform::screen_put(os.screen, static_cast<std::uint8_t>(chosen));
    return chosen;
}

std::string upper_case_text(std::string_view text) { return platform::upper_text(text); }

}  // namespace setup
