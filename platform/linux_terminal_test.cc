/*
 * Checks the code page 437 glyphs, the PC-to-ANSI SGR mapping, render_frame's change-only output,
 * the short view and row titles, the size notice and the kept rows as pure byte strings.
 * LinuxDisplay and RawMode are tested on a pseudo-terminal from testing/pty.h: the display draws
 * on `pty.slave`, and `pty.drain()` returns what reached the terminal. Expected strings are exact,
 * so a change to cursor tracking or SGR order shows up here.
 */
#include "platform/linux_terminal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>

#include "platform/testing/pty.h"

namespace platform {
namespace {

// Decodes one UTF-8 character; -1 when the bytes are not exactly one.
long decode_utf8(std::string_view s) {
    if (s.empty()) return -1;
    auto b0 = static_cast<unsigned char>(s[0]);
    // The sequence length is read from the lead byte. A four-byte lead gives 0 and is rejected,
    // since no code page 437 glyph needs four bytes.
    std::size_t need = b0 < 0x80 ? 1 : (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : 0;
    if (need == 0 || s.size() != need) return -1;
    // The lead byte's payload bits: 7 for one byte, 5 for two, 4 for three. Each continuation byte
    // then adds six bits.
    long cp = need == 1 ? b0 : need == 2 ? (b0 & 0x1F) : (b0 & 0x0F);
    for (std::size_t i = 1; i < need; ++i) {
        auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (b & 0x3F);
    }
    return cp;
}

bool contains(const std::string& s, std::string_view part) {
    return s.find(part) != std::string::npos;
}

TEST(Cp437, EveryByteHasItsOwnPrintableGlyph) {
    std::set<char32_t> seen;
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        char32_t cp = cp437_to_unicode(static_cast<std::uint8_t>(b));
        // Rules out C0 controls, DEL and C1 controls, so no byte can act as a control on the
        // terminal.
        EXPECT_TRUE(cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0)) << "a control";
        EXPECT_EQ(static_cast<long>(cp), decode_utf8(cp437_utf8(static_cast<std::uint8_t>(b))));
        // Distinct glyphs make cp437_from_unicode's first-match search return this very byte, as
        // the next check requires.
        EXPECT_TRUE(seen.insert(cp).second) << "two bytes share a glyph";
        EXPECT_EQ(b, cp437_from_unicode(cp));
    }
    EXPECT_EQ(-1, cp437_from_unicode(0x20AC));   // the euro sign has no byte
}

TEST(Cp437, PcPicturesAndLineDrawing) {
    // Samples the PC pictures below 0x20, DEL's house, accented letters, shading, line drawing and
    // the no-break space at 0xFF.
    const struct { std::uint8_t b; const char* utf8; } cases[] = {
        {0x01, "☺"}, {0x03, "♥"}, {0x0F, "☼"}, {0x10, "►"}, {0x18, "↑"}, {0x1F, "▼"},
        {0x7F, "⌂"}, {0x80, "Ç"}, {0x9E, "₧"}, {0xB0, "░"}, {0xC4, "─"}, {0xC9, "╔"},
        {0xDB, "█"}, {0xE1, "ß"}, {0xE6, "µ"}, {0xF9, "∙"}, {0xFE, "■"}, {0xFF, "\u00a0"},
        {'A', "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.b);
        EXPECT_EQ(c.utf8, cp437_utf8(c.b));
    }
}

TEST(Sgr, PcAttributesBecomeAnsiColours) {
    // For example, 0x8C is blink (5) with foreground 12, bright red: 90 + 1 = 91. 0x38 is
    // foreground 8, dark grey (90), on background 3, which ANSI numbers 6, giving 46.
    const struct { std::uint8_t attr; const char* sgr; } cases[] = {
        {0x07, "\x1b[0;37;40m"}, {0x01, "\x1b[0;34;40m"}, {0x04, "\x1b[0;31;40m"},
        {0x06, "\x1b[0;33;40m"}, {0x0E, "\x1b[0;93;40m"}, {0x09, "\x1b[0;94;40m"},
        {0x1F, "\x1b[0;97;44m"}, {0x40, "\x1b[0;30;41m"}, {0x8C, "\x1b[0;5;91;40m"},
        {0x38, "\x1b[0;90;46m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attr);
        EXPECT_EQ(c.sgr, sgr_for_attr(c.attr));
    }
}

TEST(RenderFrame, DrawsOnlyWhatChanged) {
    TextScreen s;
    TerminalFrame shown;
    std::string out;
    render_frame(s, shown, out);
    // The first frame is invalid, so all 2000 cells are drawn, plus the clear.
    EXPECT_GT(out.size(), 2000u);   // the first frame draws every cell

    out.clear();
    render_frame(s, shown, out);
    EXPECT_EQ("", out);             // nothing changed, nothing sent

    s.at(10, 3) = Cell{0xDB, 0x1C};
    render_frame(s, shown, out);
    // The cursor is hidden, then moved to row 3, column 10. Attribute 0x1C gives bright red on
    // blue, and 0xDB is sent as E2 96 88. The cursor then returns to its place at 1;1 and is shown
    // again.
    EXPECT_EQ("\x1b[?25l\x1b[3;10H\x1b[0;91;44m\xe2\x96\x88\x1b[1;1H\x1b[?25h", out);

    out.clear();
    s.at(11, 3) = Cell{'x', 0x1C};     // same colour: no SGR again
    s.at(12, 3) = Cell{'y', 0x1C};
    s.cursor_x = 13;
    s.cursor_y = 3;
    render_frame(s, shown, out);
    // The last frame left the cursor at 1;1, so a move to 3;11 is needed. After "xy" the cursor
    // already stands at 3;13, so no final move is sent, and the attribute is unchanged, so no SGR.
    EXPECT_EQ("\x1b[?25l\x1b[3;11Hxy\x1b[?25h", out);
}

TEST(RenderFrame, CursorVisibilityAndBells) {
    TextScreen s;
    TerminalFrame shown;
    std::string out;
    render_frame(s, shown, out);

    out.clear();
    s.cursor_visible = false;
    s.cursor_x = 5;
    render_frame(s, shown, out);
    // No cell changed, so there is no hide before drawing: only the move to column 5 and a hide,
    // because the cursor was visible.
    EXPECT_EQ("\x1b[1;5H\x1b[?25l", out);

    out.clear();
    s.bells += 2;
    render_frame(s, shown, out);
    EXPECT_EQ("\a\a", out);

    out.clear();
    s.bells += 50;                    // a burst rings a few times, not fifty
    render_frame(s, shown, out);
    EXPECT_EQ("\a\a\a", out);
}

TEST(RenderFrame, LastColumnLeavesTheCursorPositionUnknown) {
    TextScreen s;
    TerminalFrame shown;
    std::string out;
    render_frame(s, shown, out);
    out.clear();
    s.at(80, 1) = Cell{'a', 0x07};
    s.at(1, 2) = Cell{'b', 0x07};
    render_frame(s, shown, out);
    // After the glyph in column 80 the position is unknown, so row 2 gets an explicit move even
    // though a wrap would have reached it.
    EXPECT_EQ("\x1b[?25l\x1b[1;80Ha\x1b[2;1Hb\x1b[1;1H\x1b[?25h", out);
}

TEST(SizeNotice, SaysTheSizeNeededAndTheWayOutWithinTheTerminal) {
    const struct { int cols, rows; const char* way_out; const char* first; int lines; } cases[] = {
        {80, 23, "Ctrl-C hangs up.", "Terminal too small: 80x23.", 4},
        {79, 24, "", "Terminal too small: 79x24.", 3},
        {70, 20, "Ctrl-C leaves.", "Terminal too small: 70x20.", 4},
        {12, 2, "Ctrl-C leaves.", "Terminal to", 2},      // cut to the width, as many lines as rows
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        std::string out;
        render_size_notice(c.cols, c.rows, c.way_out, out);
        // Every notice begins with a reset, a hidden cursor and a clear, with its first line at
        // the top left.
        EXPECT_EQ(0u, out.find("\x1b[0m\x1b[?25l\x1b[2J\x1b[1;1H"));
        EXPECT_TRUE(contains(out, std::string("\x1b[1;1H") + c.first));
        EXPECT_EQ(c.lines >= 3, contains(out, "\x1b[3;1HMake the window larger."));
        EXPECT_EQ(c.lines >= 2, contains(out, "\x1b[2;1H"));
        EXPECT_EQ(c.lines >= 3, contains(out, "The screen needs 80x24."));
        EXPECT_EQ(c.lines == 4, contains(out, std::string("\x1b[4;1H") + c.way_out));
        // No case writes more than four lines.
        EXPECT_FALSE(contains(out, "\x1b[5;1H"));
    }
}

// The door's screen: its window rows 1 to 24, the status row below it.
TextScreen door_screen() {
    TextScreen s;
    // With the window ending at row 24, row 25 becomes the status row, and short_view_top gives 1.
    screen_window(s, 1, 1, TextScreen::COLS, SHORT_ROWS);
    return s;
}

TEST(ShortView, TheWindowWholeOrTheRowsThatHoldTheCursorAndRow25) {
    TextScreen status = door_screen();
    status.at(1, 25) = Cell{'S', 0x1F};
    TextScreen top_only;                   // a window of 25 rows, row 25 blank
    // The default window reaches row 25, but after "menu\r\n" the cursor is on row 2 and row 25 is
    // blank.
    screen_write(top_only, "menu\r\n");
    TextScreen cursor_at_25;
    screen_goto(cursor_at_25, 1, 25);
    TextScreen text_at_25;
    text_at_25.at(80, 25) = Cell{'x', 0x07};
    TextScreen blue_at_25;                 // a blank that shows: a coloured cell
    // A blank glyph on a blue background still shows, so row 25 counts as holding something.
    blue_at_25.at(3, 25) = Cell{' ', 0x17};
    const struct { const char* name; const TextScreen& screen; int top; } cases[] = {
        {"status row", status, 1},
        {"top rows", top_only, 1},
        {"cursor on row 25", cursor_at_25, 2},
        {"text on row 25", text_at_25, 2},
        {"colour on row 25", blue_at_25, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.top, short_view_top(c.screen));
    }
}

TEST(ShortView, MovesTheRowsUpAndHidesACursorLeftOut) {
    TextScreen s;
    // Row y begins with '@' + y: 'A' on row 1, 'Y' on row 25.
    for (int y = 1; y <= TextScreen::ROWS; ++y) s.at(1, y) = Cell{static_cast<std::uint8_t>('@' + y), 0x07};
    screen_goto(s, 5, 25);
    // With top 2, screen row 2 ('B') becomes view row 1, and screen row 25 ('Y') becomes view row
    // 24, where the cursor follows it.
    TextScreen v = short_view(s, 2);
    char buf[80];
    EXPECT_EQ("B", std::string(screen_row_text(v, 1, buf)).substr(0, 1));
    EXPECT_EQ("Y", std::string(screen_row_text(v, 24, buf)).substr(0, 1));
    EXPECT_EQ(Cell{}, v.at(1, 25)) << "the row below the view is never drawn";
    EXPECT_EQ(5, v.cursor_x);
    EXPECT_EQ(24, v.cursor_y);
    EXPECT_TRUE(v.cursor_visible);

    // With top 1, the cursor's row 25 falls outside the view, so it is clamped to 24 and hidden.
    v = short_view(s, 1);                  // the cursor's row 25 is left out
    EXPECT_EQ("A", std::string(screen_row_text(v, 1, buf)).substr(0, 1));
    EXPECT_EQ(24, v.cursor_y);
    EXPECT_FALSE(v.cursor_visible);

    // Drawn on 24 rows, nothing goes below them.
    TerminalFrame shown;
    std::string out;
    render_frame(short_view(s, 2), shown, out, SHORT_ROWS);
    EXPECT_TRUE(contains(out, "\x1b[24;1HY"));
    // No move to any row 25 appears, because only SHORT_ROWS rows are drawn.
    EXPECT_FALSE(contains(out, "\x1b[25;"));
}

TEST(RowTitle, TheRowsGlyphsWithoutControlCharactersOrRunsOfBlanks) {
    TextScreen s;
    const struct { const char* name; std::string row; std::string title; } cases[] = {
        {"status row", std::string(" BRAM BRAMBLE") + std::string(9, ' ') + "Node 1" + std::string(20, ' ') + "59:52",
         "BRAM BRAMBLE  Node 1  59:52"},
        {"help row", " F1=Help \xB3 F2=Chat \xB3", "F1=Help \u2502 F2=Chat \u2502"},
        {"control bytes are pictures", "a\x1b]2;x\x07" "b", "a\u2190]2;x\u2022b"},
        {"blank", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case fills all 80 cells, padding with blanks on blue; row_title ignores the colour.
        for (int x = 1; x <= TextScreen::COLS; ++x)
            s.at(x, 25) = Cell{static_cast<std::uint8_t>(x <= static_cast<int>(c.row.size()) ? c.row[x - 1] : ' '), 0x1F};
        EXPECT_EQ(c.title, row_title(s, 25));
    }
    EXPECT_EQ("\x1b]2;BRAM\x07", title_sequence("BRAM"));
}

TEST(KeptRows, TheWindowsRowsThatHoldSomethingInTheirColours) {
    TextScreen s;
    screen_window(s, 1, 1, TextScreen::COLS, 24);
    screen_goto(s, 1, 3);
    screen_text_colour(s, 14);
    screen_write(s, "You");
    screen_text_colour(s, 7);
    screen_write(s, " win \xdb");
    screen_goto(s, 1, 5);
    screen_write(s, "Returning to the Mundane World...");
    s.at(1, 25) = Cell{'S', 0x1F};    // the status row is not kept
    std::string out;
    // Rows 1 and 2 hold nothing and are dropped. Row 4 lies between kept rows, so it gives a bare
    // reset and line end. Row 25 is below win_bottom. Colour 14 gives 93, and 0xDB gives E2 96 88.
    render_kept_rows(s, s.win_bottom, out);
    EXPECT_EQ("\x1b[0;93;40mYou\x1b[0;37;40m win \xe2\x96\x88\x1b[0m\r\n"
              "\x1b[0m\r\n"
              "\x1b[0;37;40mReturning to the Mundane World...\x1b[0m\r\n",
              out);

    out.clear();
    render_kept_rows(TextScreen{}, 24, out);
    EXPECT_EQ("", out);                // an empty screen leaves nothing
}

using testing::Pty;

TEST(LinuxDisplay, DrawsOnlyOnceStartedAndGivesTheTerminalBack) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    int log[2];
    ASSERT_EQ(0, ::pipe(log));
    TextScreen s;
    {
        // The braces end the display before the log is read, so its destructor runs its stop
        // first.
        LinuxDisplay d(pty.slave, log[1]);
        d.present(s);
        d.plain_line("Cannot Find GLOMBERY.CFG");
        EXPECT_FALSE(d.drawn());
        // Before start, present draws nothing, and plain_line writes only to the log.
        EXPECT_EQ("", pty.drain());

        ASSERT_TRUE(d.start());
        d.present(s);
        std::string first = pty.drain();
        EXPECT_EQ(0u, first.find(TERMINAL_ENTER));
        // While drawing, this line reaches neither the terminal nor the log; the later read of the
        // log finds only the first line.
        d.plain_line("not while drawn");

        unsigned writes = d.writes;
        d.present(s);
        EXPECT_EQ(writes, d.writes);   // no change: no system call
        screen_write(s, "Hello");
        d.present(s);
        EXPECT_EQ(writes + 1, d.writes);
        EXPECT_NE(std::string::npos, pty.drain().find("Hello"));
        d.stop();
        // Without keep_last_screen and with no title pushed, stop writes exactly the leave bytes.
        EXPECT_EQ(TERMINAL_LEAVE, pty.drain());
        d.stop();
        EXPECT_EQ("", pty.drain());
    }
    char buf[100];
    ssize_t n = ::read(log[0], buf, sizeof buf);
    // The log holds only the line written before start.
    EXPECT_EQ("Cannot Find GLOMBERY.CFG\n", std::string(buf, n > 0 ? n : 0));
    ::close(log[0]);
    ::close(log[1]);
}

TEST(LinuxDisplay, NoTerminalNoDrawing) {
    int fds[2];
    ASSERT_EQ(0, ::pipe(fds));
    // A pipe is not a terminal, so start fails and nothing is drawn.
    LinuxDisplay d(fds[1], fds[1]);
    EXPECT_FALSE(d.start());
    EXPECT_FALSE(d.drawn());
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(RawMode, EntersAndRestores) {
    Pty pty;
    struct termios before;
    ASSERT_EQ(0, ::tcgetattr(pty.slave, &before));
    RawMode raw;
    // With output_too, output post-processing is switched off as well, which is checked below.
    ASSERT_TRUE(raw_mode_enter(raw, pty.slave, true));
    struct termios t;
    ::tcgetattr(pty.slave, &t);
    EXPECT_EQ(0u, t.c_lflag & (ECHO | ICANON | ISIG));
    EXPECT_EQ(0u, t.c_iflag & (ICRNL | IXON));
    EXPECT_EQ(0u, t.c_oflag & OPOST);
    raw_mode_leave(raw);
    ::tcgetattr(pty.slave, &t);
    // raw_mode_leave restores every flag word to the values read before entering.
    EXPECT_EQ(before.c_lflag, t.c_lflag);
    EXPECT_EQ(before.c_iflag, t.c_iflag);
    EXPECT_EQ(before.c_oflag, t.c_oflag);
}

}  // namespace
}  // namespace platform
