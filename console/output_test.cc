// Colour-coded output, colour transitions and screen control: every byte
// the caller receives and every cell the local console shows.
#include <string>

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/testing/console_fixture.h"

namespace console {
namespace {

using testing::ConsoleFixture;

// The codes map to colours 2, 14, 2 and 7: 14 needs bold, so the return to 2 must reset with 0
// first, and the final 7 is reached by the reset alone, so it sends only 0m.
TEST(WriteCoded, WorkedExampleSendsTheFewestResets) {
    ConsoleFixture f;
    write_coded(f.con, "`2a`$b`2c`7d", 0);
    EXPECT_EQ("\x1b[32ma\x1b[1;33mb\x1b[0;32mc\x1b[0md", f.sent());
    EXPECT_EQ("abcd", f.row(1));
    EXPECT_EQ(0x02, f.attr(1, 1));
    EXPECT_EQ(0x0E, f.attr(2, 1));
    EXPECT_EQ(0x02, f.attr(3, 1));
    EXPECT_EQ(0x07, f.attr(4, 1));
    EXPECT_EQ(7, f.con.door.cur_fg);
}

// Each case runs write_coded on one caller and checks the caller's bytes, the local row 1 and the
// attribute of its first cell.
TEST(WriteCoded, CodesAndTheirTraces) {
    const struct {
        const char* name;
        std::uint8_t graphics;
        const char* text;
        int line_end;
        const char* sent;
        const char* row;
        // The local attribute of cell (1,1); 0x07 means no code changed the colour before the
        // first letter.
        std::uint8_t attr_of_first;
    } cases[] = {
        {"white then letters", 3, "`%HELLO", 0, "\x1b[1;37mHELLO", "HELLO", 0x0F},
        {"no ANSI drops the code", 2, "`%HELLO", 0, "HELLO", "HELLO", 0x07},
        {"code between words", 3, "one`4two", 0, "one\x1b[31mtwo", "onetwo", 0x07},
        {"trailing backtick", 3, "abc`", 0, "abc", "abc", 0x07},
        {"two backticks", 3, "a``b", 0, "ab", "ab", 0x07},
        {"unlisted code", 3, "a`xb", 0, "ab", "ab", 0x07},
        {"blinking red", 3, "`)X", 0, "\x1b[5;31mX", "X", 0x84},
        {"light green", 3, "`0X", 0, "\x1b[1;32mX", "X", 0x0A},
        {"light cyan", 3, "`!X", 0, "\x1b[1;36mX", "X", 0x0B},
        {"line end", 3, "hi", 1, "hi\r\n", "hi", 0x07},
        {"line end after lone backtick", 3, "hi`", 1, "hi\r\n", "hi", 0x07},
    };
    // "two backticks" works because the second backtick is read as a code that colour_of_code maps
    // to 0. The break on a trailing backtick leaves only the loop, so a line end asked for still
    // follows.
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        // A graphics mode of 2 or less makes write_coded skip set_colour, so codes vanish from
        // both sides.
        ConsoleFixture f(false, tc.graphics);
        write_coded(f.con, tc.text, tc.line_end);
        EXPECT_EQ(tc.sent, f.sent());
        EXPECT_EQ(tc.row, f.row(1));
        EXPECT_EQ(tc.attr_of_first, f.attr(1, 1));
    }
}

// Below mode 3 write_coded never calls set_colour, so neither cur_fg nor local_fg moves and the
// local cell keeps 0x07.
TEST(WriteCoded, NoAnsiCallerKeepsTheLocalColour) {
    ConsoleFixture f(false, 2);
    write_coded(f.con, "`@red?", 0);
    EXPECT_EQ(7, f.con.door.local_fg);
    EXPECT_EQ(7, f.con.door.cur_fg);
    EXPECT_EQ(0x07, f.attr(1, 1));
}

// write_line appends "\r\n" before cutting at TEXT_MAX: 253+2 fits whole, 254 loses the "\n", and
// 255 loses both line-end bytes.
TEST(WriteLine, CutsTheJoinedTextAt255) {
    const struct { std::size_t length; std::string tail; } cases[] = {
        {253, "\r\n"}, {254, "\r"}, {255, ""},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.length);
        ConsoleFixture f;
        std::string text(tc.length, 'x');
        write_line(f.con, text);
        EXPECT_EQ(text + tc.tail, f.sent());
    }
}

// With ansi_local off the text goes straight to screen_write, so ESC is stored as a character, not
// run as a sequence, and the separate "\r\n" leaves the cursor at column 1 of row 2.
TEST(WriteLine, WithoutTheInterpreterWritesTheTextAndALineEnd) {
    ConsoleFixture f;
    f.con.door.ansi_local = false;
    write_line(f.con, "\x1b[1mA");
    EXPECT_EQ("\x1b[1mA\r\n", f.sent());
    EXPECT_EQ("\x1b[1mA", f.row(1));      // the ESC shows as its glyph
    EXPECT_EQ(1, f.cursor_x());
    EXPECT_EQ(2, f.cursor_y());
}

// The carrier is down, so any send_remote would end the program; reaching the checks shows that no
// call here sends, while the local colour state still follows set_colour(0, 6).
TEST(LocalCall, NeverTouchesThePortAndStillColours) {
    ConsoleFixture f(true);
    f.pc.line.up = false;                   // would end a remote call
    write_coded(f.con, "`@Hot", 1);
    set_colour(f.con, 0, 6);
    clear_to_eol(f.con);
    goto_xy(f.con, 5, 12);
    clear_screen(f.con);
    EXPECT_EQ("", f.sent());
    EXPECT_EQ(0, f.con.door.cur_fg);
    EXPECT_EQ(6, f.con.door.cur_bg);
    EXPECT_EQ(0x60, f.screen().attr);
}

// The empty text is included because send_remote tests the carrier before its byte loop, so
// sending nothing still ends the call. "game" was sent while the line was up.
TEST(SendRemote, CarrierLossShowsTheMessageLocallyAndEnds) {
    for (const char* text : {"bytes", ""}) {
        SCOPED_TRACE(text);
        ConsoleFixture f;
        write_text(f.con, "game");
        f.pc.line.up = false;
        // carrier_lost calls platform::halt(0); ends_program reports that the program ended, and
        // last_end holds the code.
        ASSERT_TRUE(f.ends_program([&] { send_remote(f.con, text); }));
        EXPECT_EQ(0, f.last_end.code);
        EXPECT_FALSE(f.last_end.runtime_error);
        EXPECT_EQ("game", f.sent());
        EXPECT_EQ("game", f.row(1));
        EXPECT_EQ("Carrier Dropped, returning to BBS.", f.row(2));
        EXPECT_EQ(3, f.cursor_y());
        // Not drawn on a terminal: the sysop's log keeps the lines.
        EXPECT_EQ((std::vector<std::string>{"", "Carrier Dropped, returning to BBS."}),
                  f.pc.display.plain_lines);
    }
}

// With on_terminal set the line is drawn, and plain_lines stays empty.
TEST(LocalLine, OnTheConsoleAndOnlyLoggedWhenNotDrawn) {
    ConsoleFixture f;
    f.pc.display.on_terminal = true;
    local_line(f.con, "Checking for RIP");
    EXPECT_EQ("Checking for RIP", f.row(1));
    EXPECT_EQ(2, f.cursor_y());
    EXPECT_TRUE(f.pc.display.plain_lines.empty());
    EXPECT_EQ("", f.sent());
}

// Foreground transitions between the four colour classes, on a blue
// background so the resets show that they send the background again.
TEST(SetForeground, TransitionTable) {
    // From values 1, 9, 17 and 25 stand one for each class. A move that only adds attributes sends
    // them with the colour, while one that drops bold or blink resets with 0 and so resends the
    // blue background as 44.
    const struct { int from; int to; const char* sent; std::uint8_t attr; } cases[] = {
        {1, 2, "\x1b[32m", 0x12},        {9, 2, "\x1b[0;32;44m", 0x12},
        {17, 2, "\x1b[0;32;44m", 0x12},  {25, 2, "\x1b[0;32;44m", 0x12},
        {1, 10, "\x1b[1;32m", 0x1A},     {9, 10, "\x1b[32m", 0x1A},
        {17, 10, "\x1b[0;1;32;44m", 0x1A}, {25, 10, "\x1b[0;1;32;44m", 0x1A},
        {1, 18, "\x1b[5;32m", 0x92},     {9, 18, "\x1b[0;5;32;44m", 0x92},
        {17, 18, "\x1b[32m", 0x92},      {25, 18, "\x1b[0;5;32;44m", 0x92},
        {1, 26, "\x1b[1;5;32m", 0x9A},   {9, 26, "\x1b[5;32m", 0x9A},
        {17, 26, "\x1b[1;32m", 0x9A},    {25, 26, "\x1b[32m", 0x9A},
        {15, 7, "\x1b[0;37;44m", 0x17},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(std::to_string(tc.from) + " -> " + std::to_string(tc.to));
        ConsoleFixture f;
        // cur_fg is the colour the caller has; the local background is set to 1 so the expected
        // attribute's high nibble shows blue.
        f.con.door.cur_fg = static_cast<std::uint8_t>(tc.from);
        f.con.door.cur_bg = 1;
        set_local_background(f.con, 1);
        set_foreground(f.con, tc.to);
        EXPECT_EQ(tc.sent, f.sent());
        EXPECT_EQ(tc.attr, f.screen().attr);
        EXPECT_EQ(tc.to, f.con.door.cur_fg);
        EXPECT_EQ(tc.to, f.con.door.local_fg);
    }
}

// Each case starts with the same colour on both sides, then expects only the difference to be
// sent, a reset where it also yields the wanted colours, and nothing for a colour already in
// effect or out of range.
TEST(SetColour, BothSidesAndTheShortCuts) {
    const struct {
        int fg0, bg0, fg, bg;
        const char* sent;
        std::uint8_t attr;
    } cases[] = {
        {7, 0, 15, 0, "\x1b[1;37m", 0x0F},        // only the foreground differs
        {7, 0, 0, 6, "\x1b[30;43m", 0x60},
        {0, 6, 7, 0, "\x1b[0m", 0x07},
        {9, 1, 2, 0, "\x1b[0;32m", 0x02},         // reset gives black already
        {9, 1, 2, 6, "\x1b[0;32;43m", 0x62},
        {1, 1, 10, 6, "\x1b[1;32;43m", 0x6A},
        {7, 0, 7, 4, "\x1b[41m", 0x47},           // only the background differs
        {7, 4, 7, 0, "\x1b[0m", 0x07},
        {14, 4, 14, 0, "\x1b[40m", 0x0E},
        {7, 0, 7, 0, "", 0x07},                   // already in effect
        {7, 0, 32, 0, "", 0x07},                  // out of range
        {7, 0, 1, 8, "", 0x07},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(std::to_string(tc.fg0) + "/" + std::to_string(tc.bg0) + " -> " +
                     std::to_string(tc.fg) + "/" + std::to_string(tc.bg));
        ConsoleFixture f;
        f.con.door.cur_fg = static_cast<std::uint8_t>(tc.fg0);
        f.con.door.cur_bg = static_cast<std::uint8_t>(tc.bg0);
        // The local side is aligned with cur_fg and cur_bg so the attribute check starts from the
        // same colours.
        set_local_foreground(f.con, tc.fg0);
        set_local_background(f.con, tc.bg0);
        set_colour(f.con, tc.fg, tc.bg);
        EXPECT_EQ(tc.sent, f.sent());
        EXPECT_EQ(tc.attr, f.screen().attr);
    }
}

// The second call finds 14 on 0 already in effect and sends nothing.
TEST(SetColour, RepeatingAColourSendsOneSequence) {
    ConsoleFixture f;
    set_colour(f.con, 14, 0);
    set_colour(f.con, 14, 0);
    EXPECT_EQ("\x1b[1;33m", f.sent());
}

// Unlike write_coded, set_colour is not gated on graphics_mode, so even a mode-0 caller gets the
// sequence.
TEST(SetColour, IgnoresTheCallersDisplayCapability) {
    ConsoleFixture f(false, 0);
    set_colour(f.con, 4, 0);
    EXPECT_EQ("\x1b[31m", f.sent());
}

// Only the local_ colours change; 28 on 2 gives 0xAC on the local screen.
TEST(SetLocalColour, TouchesNeitherTheCallerNorTheColourInEffect) {
    ConsoleFixture f;
    set_local_foreground(f.con, 28);
    set_local_background(f.con, 2);
    EXPECT_EQ("", f.sent());
    EXPECT_EQ(7, f.con.door.cur_fg);
    EXPECT_EQ(28, f.con.door.local_fg);
    EXPECT_EQ(2, f.con.door.local_bg);
    EXPECT_EQ(0xAC, f.screen().attr);      // blink, green background, light red
}

// clear_screen returns at once for graphics modes 1 and 2, leaving text and cursor on both sides;
// in every mode row 25 is left alone.
TEST(ClearScreen, OnlyForAnsiCallers) {
    for (std::uint8_t graphics : {1, 2, 3}) {
        SCOPED_TRACE(static_cast<int>(graphics));
        ConsoleFixture f(false, graphics);
        platform::screen_write(f.screen(), "game text");
        platform::screen_goto(f.screen(), 20, 10);
        f.screen().at(1, 25).ch = 'S';           // the status row
        clear_screen(f.con);
        bool ansi = graphics > 2;
        EXPECT_EQ(ansi ? "\x1b[2J" : "", f.sent());
        EXPECT_EQ(ansi ? "" : "game text", f.row(1));
        EXPECT_EQ(ansi ? 1 : 20, f.cursor_x());
        EXPECT_EQ(ansi ? 1 : 10, f.cursor_y());
        EXPECT_EQ("S", f.row(25));
    }
}

// Mode 1 shows that clear_to_eol and goto_xy, unlike clear_screen, are not gated by graphics mode.
TEST(ScreenControl, ClearToEndOfLineAndGotoOnBothSides) {
    ConsoleFixture f(false, 1);
    platform::screen_write(f.screen(), "0123456789");
    goto_xy(f.con, 5, 1);
    clear_to_eol(f.con);
    EXPECT_EQ("0123", f.row(1));
    goto_xy(f.con, 5, 12);
    // goto_xy sends the row before the column, so (5, 12) goes out as 12;5.
    EXPECT_EQ("\x1b[1;5f\x1b[K\x1b[12;5f", f.take_sent());
    EXPECT_EQ(5, f.cursor_x());
    EXPECT_EQ(12, f.cursor_y());
    // Row 25 is outside the local window, so the local cursor stays on row 12, but the caller
    // still gets the sequence.
    goto_xy(f.con, 1, 25);                      // below the window: ignored locally
    EXPECT_EQ(12, f.cursor_y());
    EXPECT_EQ("\x1b[25;1f", f.take_sent());
}

}  // namespace
}  // namespace console
