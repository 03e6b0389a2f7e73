/*
 * Tests the console model by writing bytes and reading back rows, cursor positions and attributes.
 * Each test starts from a default TextScreen: the full-screen window, the cursor at 1,1 and
 * attribute 07h.
 */
#include "platform/text_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

// Copies the row into a string before buf goes out of scope, then trims trailing blanks. An
// all-blank row becomes "", because npos + 1 wraps to 0.
std::string row(const TextScreen& s, int y) {
    char buf[80];
    std::string r(screen_row_text(s, y, buf));
    r.erase(r.find_last_not_of(' ') + 1);
    return r;
}

TEST(TextScreen, WritesControlCharactersAsThePcDoes) {
    // The LF case expects row 2 to read "  cd". A bare LF keeps the cursor at column 3, so "cd"
    // starts there.
    const struct {
        const char* in;
        const char* row1;
        const char* row2;
        int x, y;
    } cases[] = {
        {"abc\rX", "Xbc", "", 2, 1},
        {"ab\ncd", "ab", "  cd", 5, 2},
        {"ab\r\ncd", "ab", "cd", 3, 2},
        {"abc\b\bX", "aXc", "", 3, 1},
        {"\b\bX", "X", "", 2, 1},           // backspace stops at the left edge
        {"a\x07" "b", "ab", "", 3, 1},      // the bell is no glyph
        {"\x01\x1b\xdb", "\x01\x1b\xdb", "", 4, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        TextScreen s;
        screen_write(s, c.in);
        EXPECT_EQ(c.row1, row(s, 1));
        EXPECT_EQ(c.row2, row(s, 2));
        EXPECT_EQ(c.x, screen_where_x(s));
        EXPECT_EQ(c.y, screen_where_y(s));
    }
}

TEST(TextScreen, CountsBells) {
    TextScreen s;
    screen_write(s, "\a\a");
    EXPECT_EQ(2u, s.bells);
}

TEST(TextScreen, LineFeedAtWindowBottomScrollsOnlyTheWindow) {
    TextScreen s;
    screen_write(s, "top line");
    s.at(1, 25) = Cell{'S', 0x1F};    // a status row outside the window
    screen_window(s, 1, 2, 80, 24);
    for (int i = 1; i <= 23; ++i) screen_write(s, "line " + std::to_string(i) + "\r\n");
    screen_write(s, "last");
    EXPECT_EQ("top line", row(s, 1));
    EXPECT_EQ("line 2", row(s, 2));   // line 1 scrolled out of the window
    EXPECT_EQ("line 23", row(s, 23));
    EXPECT_EQ("last", row(s, 24));
    EXPECT_EQ((Cell{'S', 0x1F}), s.at(1, 25));
}

// The window is columns 11-20 and rows 3-4. "AB" wraps onto row 4. Then "cdefghij" fills row 4,
// and its last byte wraps at the bottom, scrolling row 4 up and leaving the cursor at window 1,2.
TEST(TextScreen, WrapsAtTheWindowsRightEdge) {
    TextScreen s;
    screen_window(s, 11, 3, 20, 4);
    screen_write(s, "0123456789AB");
    EXPECT_EQ("          0123456789", row(s, 3));
    EXPECT_EQ("          AB", row(s, 4));
    // Writing the last cell of the window scrolls it.
    screen_write(s, "cdefghij");
    EXPECT_EQ("          ABcdefghij", row(s, 3));
    EXPECT_EQ("", row(s, 4));
    EXPECT_EQ(1, screen_where_x(s));
    EXPECT_EQ(2, screen_where_y(s));
}

// For fg 31 and bg 7: 0Fh | 80h for blink | 70h gives FFh.
TEST(TextScreen, ColoursAndBlinkGoIntoTheAttribute) {
    const struct { int fg, bg; std::uint8_t attr; } cases[] = {
        {7, 0, 0x07}, {14, 1, 0x1E}, {20, 0, 0x84}, {31, 7, 0xFF}, {0, 4, 0x40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fg);
        TextScreen s;
        screen_text_colour(s, c.fg);
        screen_text_background(s, c.bg);
        screen_put(s, 'x');
        EXPECT_EQ(c.attr, s.at(1, 1).attr);
    }
}

TEST(TextScreen, ClearsTheWindowAndToEndOfLine) {
    TextScreen s;
    // The final 80th x on row 25 wraps and scrolls, so rows 1-24 stay full of x.
    for (int i = 0; i < 25; ++i) screen_write(s, std::string(80, 'x'));
    screen_window(s, 5, 5, 10, 6);
    screen_text_background(s, 1);
    screen_clear(s);
    EXPECT_EQ("xxxx      xxxxxxxxxx", row(s, 5).substr(0, 20));
    // The attribute 17h is background 1 over the default foreground 7.
    EXPECT_EQ((Cell{' ', 0x17}), s.at(5, 6));
    EXPECT_EQ(5, s.cursor_x);
    EXPECT_EQ(5, s.cursor_y);

    screen_window(s, 1, 1, 80, 25);
    screen_goto(s, 75, 10);
    screen_clear_eol(s);
    EXPECT_EQ(std::string(74, 'x'), row(s, 10));
    EXPECT_EQ(75, screen_where_x(s));
}

TEST(TextScreen, GotoOutsideTheWindowIsIgnored) {
    TextScreen s;
    screen_window(s, 10, 10, 20, 15);
    screen_goto(s, 3, 2);
    // The window is 11 columns by 6 rows. Column 12 maps to screen column 21 and row 7 to screen
    // row 16, so both fall outside. Each case leaves the cursor at 3,2.
    for (auto [x, y] : {std::pair{0, 1}, {1, 0}, {12, 1}, {1, 7}}) {
        screen_goto(s, x, y);
        EXPECT_EQ(3, screen_where_x(s));
        EXPECT_EQ(2, screen_where_y(s));
    }
    screen_goto(s, 11, 6);
    EXPECT_EQ(20, s.cursor_x);
    EXPECT_EQ(15, s.cursor_y);
}

// All three calls are rejected, so the window stays the whole screen.
TEST(TextScreen, InvalidWindowIsIgnored) {
    TextScreen s;
    screen_window(s, 5, 5, 4, 10);
    screen_window(s, 0, 1, 80, 25);
    screen_window(s, 1, 1, 81, 25);
    EXPECT_EQ(1, s.win_left);
    EXPECT_EQ(80, s.win_right);
    EXPECT_EQ(25, s.win_bottom);
}

}  // namespace
}  // namespace platform
