// The sysop's split-screen chat, on rows 19 to 24 of both screens: a
// banner on row 19, typing from row 20 on after the prompt character. The
// sysop types in light cyan, the caller in yellow. A word that would run
// past column 75 is carried to the next line. Nothing scrolls: the six rows
// work as two halves, and reaching the bottom of one clears the other.
//
// DEL (127), which most terminals send for their backspace key, is a
// backspace here as 8 is: echoed as it came it would erase nothing on the
// caller's terminal and stand as a glyph on the local console.
#include <string>

#include "console/console.h"

namespace console {
namespace {

constexpr char PROMPT[] = "\xAF";
constexpr std::uint8_t BACKSPACE = 8;
constexpr std::uint8_t DELETE = 127;
constexpr std::uint8_t ENTER = 13;
constexpr std::uint8_t ESCAPE = 27;
constexpr int WRAP_AFTER_COLUMN = 75;

int cursor_column(Console& c) { return platform::screen_where_x(c.os.screen); }
int cursor_row(Console& c) { return platform::screen_where_y(c.os.screen); }

void chat_enter(Console& c) {
    if (cursor_row(c) > 23) {
        chat_next_line(c, false);
        return;
    }
    write_text(c, "\n");
    if (cursor_row(c) == 22) chat_next_line(c, false);
    write_text(c, PROMPT);
}

// Moves the word being typed to the next line, erasing it here first.
void wrap_word(Console& c, int wrap_column, const std::string& word) {
    if (wrap_column == 0) {
        chat_next_line(c, true);
        return;
    }
    while (cursor_column(c) > wrap_column) write_text(c, "\b \b");
    chat_next_line(c, true);
    write_text(c, word);
}

}  // namespace

void sysop_chat(Console& c) {
    goto_xy(c, 1, 19);
    set_colour(c, 0, 6);
    write_text(c, " The SYSOP wants to chat with you.       [ESC] to exit.");
    clear_to_eol(c);
    set_colour(c, 7, 0);
    chat_clear_rows(c, 1, 20, 24);
    goto_xy(c, 1, 20);
    write_text(c, PROMPT);
    set_foreground(c, 11);

    bool last_remote = false;
    int wrap_column = 0;
    std::string word;
    for (;;) {
        std::uint8_t k = read_key(c);
        if (k == DELETE) k = BACKSPACE;
        if (c.door.key_from_remote != last_remote) {
            last_remote = c.door.key_from_remote;
            set_foreground(c, last_remote ? 14 : 11);
        }
        char ch = static_cast<char>(k);
        write_text(c, std::string_view(&ch, 1));
        if (k == BACKSPACE) {
            write_text(c, " \b");
            if (!word.empty()) word.pop_back();
        } else if (k == ENTER) {
            chat_enter(c);
            wrap_column = 0;
            word.clear();
        } else if (k == ' ') {
            wrap_column = cursor_column(c);
            word.clear();
        } else {
            word.push_back(ch);
        }
        if (cursor_column(c) > WRAP_AFTER_COLUMN) wrap_word(c, wrap_column, word);
        if (k == ESCAPE) break;
    }
    // The Esc just echoed would stay open in the local interpreter and
    // come out as a glyph, taking the next character with it, wherever
    // the local console is written next (the next chat's banner moved a
    // column right). Its rows are cleared here anyway.
    local_ansi_reset(c);
    set_colour(c, 7, 0);
    chat_clear_rows(c, 1, 19, 24);
}

void chat_clear_rows(Console& c, int column, int first_row, int last_row) {
    for (int row = first_row; row <= last_row; ++row) {
        goto_xy(c, column, row);
        clear_to_eol(c);
    }
}

void chat_next_line(Console& c, bool new_line) {
    if (cursor_row(c) == 24) {
        chat_clear_rows(c, 1, 19, 21);
        goto_xy(c, 1, 19);
        write_text(c, PROMPT);
    } else if (new_line) {
        write_line(c, "");
    }
    if (cursor_row(c) == 22) {
        chat_clear_rows(c, 1, 22, 24);
        goto_xy(c, 1, 22);
    }
}

}  // namespace console
