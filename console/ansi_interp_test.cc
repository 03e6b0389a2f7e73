// The local ANSI interpreter: bytes in, cells, cursor and attribute out.
// Every case is also fed split at every position, since the coded writer
// hands the interpreter one character at a time.
#include <string>

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/testing/console_fixture.h"

namespace console {
namespace {

using testing::ConsoleFixture;

// The state a case must leave behind: the cursor in 1-based screen coordinates (home is 1,1), the
// attribute in effect, and the cursor row's text as the fixture's row() returns it.
struct Expect {
    int x, y;                   // cursor, screen coordinates
    std::uint8_t attr;          // attribute in effect
    const char* row;            // text of the cursor's row, trailing blanks cut
};

// Only in is cut at every position; before is always written whole, so it can set up state such as
// bold or a cursor position that every split run starts from.
struct Case {
    const char* name;
    std::string before;         // written first, not split
    std::string in;
    Expect out;
};

// The local call keeps the caller out of it; only the console shows.
void feed(ConsoleFixture& f, const std::string& before, const std::string& a,
          const std::string& b = "") {
    // Each string goes in a call of its own, so interpreter state left by before carries into a,
    // and a split of in crosses a call boundary exactly as one character at a time would.
    local_ansi_write(f.con, before);
    local_ansi_write(f.con, a);
    // An empty b is skipped, so the whole run makes just two calls.
    if (!b.empty()) local_ansi_write(f.con, b);
}

// The interpreter's own fields are compared as well as the screen, so a split that leaves a
// sequence open or collects it differently fails even when the cells match.
void expect_same_state(ConsoleFixture& whole, ConsoleFixture& split) {
    EXPECT_TRUE(whole.screen().cells == split.screen().cells);
    EXPECT_EQ(whole.cursor_x(), split.cursor_x());
    EXPECT_EQ(whole.cursor_y(), split.cursor_y());
    EXPECT_EQ(whole.screen().attr, split.screen().attr);
    EXPECT_EQ(whole.con.ansi.in_escape, split.con.ansi.in_escape);
    EXPECT_EQ(whole.con.ansi.sequence, split.con.ansi.sequence);
    EXPECT_EQ(whole.con.ansi.bold, split.con.ansi.bold);
    EXPECT_EQ(whole.con.ansi.blink, split.con.ansi.blink);
}

// Each case is checked against its expectation once, then rerun at every cut of in; the split run
// must match the whole run, not the expectation, so it also covers state the expectation leaves
// out.
void run_cases(const Case* begin, const Case* end) {
    for (const Case* tc = begin; tc != end; ++tc) {
        SCOPED_TRACE(tc->name);
        ConsoleFixture whole(true);
        feed(whole, tc->before, tc->in);
        EXPECT_EQ(tc->out.x, whole.cursor_x());
        EXPECT_EQ(tc->out.y, whole.cursor_y());
        EXPECT_EQ(tc->out.attr, whole.screen().attr);
        EXPECT_EQ(tc->out.row, whole.row(tc->out.y));
        // The fixture is built with true, as a local call is, so the interpreter must send nothing
        // to the caller.
        EXPECT_EQ("", whole.sent());
        // Cuts run from 1 to size minus 1, so both halves are non-empty; a one-byte in gets no
        // split runs.
        for (std::size_t cut = 1; cut < tc->in.size(); ++cut) {
            SCOPED_TRACE("split at " + std::to_string(cut));
            ConsoleFixture split(true);
            feed(split, tc->before, tc->in.substr(0, cut), tc->in.substr(cut));
            expect_same_state(whole, split);
        }
    }
}

TEST(LocalAnsi, Colours) {
    // Attributes are PC bytes: for "all together", 1 makes cyan 3 bright (0x0B), 41 puts red 4 in
    // the high nibble (0x40) and 5 sets the blink bit (0x80), giving 0xCB.
    const Case cases[] = {
        {"reset", "", "\x1b[0m", {1, 1, 0x07, ""}},
        {"bold yellow", "", "\x1b[1;33mY", {2, 1, 0x0E, "Y"}},
        {"reset to green", "\x1b[1;33m", "\x1b[0;32mG", {2, 1, 0x02, "G"}},
        {"blinking red", "", "\x1b[5;31m", {1, 1, 0x84, ""}},
        {"blue background keeps the foreground", "\x1b[0;36m", "\x1b[44m", {1, 1, 0x13, ""}},
        {"two-digit limit", "", "\x1b[44;137m", {1, 1, 0x17, ""}},
        {"bold survives to the next sequence", "\x1b[1m", "\x1b[34m", {1, 1, 0x09, ""}},
        {"blink survives to the next sequence", "\x1b[5m", "\x1b[32m", {1, 1, 0x82, ""}},
        {"reset then bold", "", "\x1b[0;1m", {1, 1, 0x0F, ""}},
        {"reset with background only", "\x1b[1;31m", "\x1b[0;42m", {1, 1, 0x27, ""}},
        {"no parameter gives bright", "\x1b[0;32m", "\x1b[m", {1, 1, 0x0A, ""}},
        {"bold alone brightens the last colour", "\x1b[0;34m", "\x1b[1m", {1, 1, 0x09, ""}},
        {"all together", "", "\x1b[1;5;36;41mX", {2, 1, 0xCB, "X"}},
    };
    run_cases(std::begin(cases), std::end(cases));
}

TEST(LocalAnsi, CursorMoves) {
    // The window is rows 1 to 24, with row 25 left to the status line; a move is dropped whole if
    // it would land outside, as 79 plus 3 past column 80 shows, while 77 plus 3 reaches column 80.
    const Case cases[] = {
        {"home", "abc", "\x1b[H", {1, 1, 0x07, "abc"}},
        {"row only", "", "\x1b[5H", {1, 5, 0x07, ""}},
        {"row and column", "", "\x1b[5;10H", {10, 5, 0x07, ""}},
        {"two-digit row", "", "\x1b[12;5H", {5, 12, 0x07, ""}},
        {"column only", "", "\x1b[;7H", {7, 1, 0x07, ""}},
        {"f final", "", "\x1b[3;4f*", {5, 3, 0x07, "   *"}},
        {"row below the window ignored", "\x1b[3;4H", "\x1b[25;1H", {4, 3, 0x07, ""}},
        {"right", "", "\x1b[3C", {4, 1, 0x07, ""}},
        {"right default one", "", "\x1b[C", {2, 1, 0x07, ""}},
        {"right to the edge", "\x1b[1;77H", "\x1b[3C", {80, 1, 0x07, ""}},
        {"right past the edge does nothing", "\x1b[1;79H", "\x1b[3C", {79, 1, 0x07, ""}},
        {"left", "\x1b[1;10H", "\x1b[4D", {6, 1, 0x07, ""}},
        {"left past column 1 does nothing", "\x1b[1;3H", "\x1b[3D", {3, 1, 0x07, ""}},
        {"up", "\x1b[10;1H", "\x1b[9A", {1, 1, 0x07, ""}},
        {"up past row 1 does nothing", "\x1b[10;1H", "\x1b[10A", {1, 10, 0x07, ""}},
        {"down four from row 20", "\x1b[20;1H", "\x1b[4B", {1, 24, 0x07, ""}},
        {"down into the status row is ignored", "\x1b[20;1H", "\x1b[5B", {1, 20, 0x07, ""}},
        {"down past row 25 does nothing", "\x1b[20;1H", "\x1b[6B", {1, 20, 0x07, ""}},
        {"save and restore", "\x1b[4;6H", "\x1b[sHello\x1b[u", {6, 4, 0x07, "     Hello"}},
        {"restore with nothing saved", "\x1b[4;6H", "\x1b[u", {6, 4, 0x07, ""}},
        {"clear to end of line", "0123456789\x1b[1;4H", "\x1b[K", {4, 1, 0x07, "012"}},
        {"clear to end of line, k", "0123456789\x1b[1;4H", "\x1b[k", {4, 1, 0x07, "012"}},
    };
    run_cases(std::begin(cases), std::end(cases));
}

TEST(LocalAnsi, ControlCharacters) {
    // Tab, form feed and ESC act even in the middle of a sequence and keep what was collected, but
    // CR drops the open sequence, so "abXY" shows no parameter text.
    const Case cases[] = {
        {"tab at column 1", "", "\tX", {9, 1, 0x07, "       X"}},
        {"tab at column 8", "1234567", "\tX", {17, 1, 0x07, "1234567        X"}},
        {"tab inside a sequence", "", "\x1b[1\t;33mX", {9, 1, 0x0E, "       X"}},
        {"form feed mid text", "old text\r\nmore", "abc\x0c" "def", {4, 1, 0x07, "def"}},
        {"form feed inside a sequence", "old", "\x1b[1\x0c;33mX", {2, 1, 0x0E, "X"}},
        {"clear the window", "old\r\ntext", "\x1b[2J", {1, 1, 0x07, ""}},
        {"CR abandons a sequence", "ab", "\x1b[1;3\rX\x1b[32mY", {5, 1, 0x02, "abXY"}},
        {"lone ESC shows and keeps the next character", "", "\x1bXY", {4, 1, 0x07, "\x1bXY"}},
        {"lone ESC clears bold", "\x1b[1;31m", "\x1bX\x1b[34m", {3, 1, 0x01, "\x1bX"}},
        {"ESC ESC starts one sequence", "", "\x1b\x1b[32mG", {2, 1, 0x02, "G"}},
        {"ESC inside a sequence keeps what was collected", "", "\x1b[1;\x1b[33mX",
         {2, 1, 0x0E, "X"}},
        {"byte 14 writes the sequence and a line end", "", "\x1b[12\x0e", {1, 2, 0x07, ""}},
        {"line feed and backspace", "ab", "\bc\r\nd", {2, 2, 0x07, "d"}},
    };
    run_cases(std::begin(cases), std::end(cases));
}

TEST(LocalAnsi, ByteFourteenShowsTheSequence) {
    ConsoleFixture f(true);
    // Byte 14 ends the open sequence by showing what was collected after the ESC, followed by the
    // byte itself.
    local_ansi_write(f.con, "\x1b[12\x0e");
    EXPECT_EQ("[12\x0e", f.row(1));
}

TEST(LocalAnsi, BellSoundsOutsideASequence) {
    ConsoleFixture f(true);
    // Only the first bell sounds; the one after "\x1b[" falls inside a sequence, so the count is
    // 1.
    local_ansi_write(f.con, "\a\x1b[\a");
    EXPECT_EQ(1u, f.screen().bells);
}

TEST(LocalAnsi, AnOverlongSequenceIsCutButStillEnds) {
    ConsoleFixture f(true);
    // Three hundred semicolons exceed the 255-character sequence limit; the m must still close it,
    // and X lands at column 1.
    local_ansi_write(f.con, "\x1b[" + std::string(300, ';') + "33mX");
    EXPECT_FALSE(f.con.ansi.in_escape);
    EXPECT_EQ("X", f.row(1));
}

TEST(LocalAnsi, ResetLeavesASequence) {
    ConsoleFixture f(true);
    // The reset drops the half-read "\x1b[1;3", so "3mX" is shown as text and the cell keeps 0x07,
    // with no bold applied.
    local_ansi_write(f.con, "\x1b[1;3");
    local_ansi_reset(f.con);
    local_ansi_write(f.con, "3mX");
    EXPECT_EQ("3mX", f.row(1));
    EXPECT_EQ(0x07, f.attr(1, 1));
}

TEST(LocalAnsi, WriteTextEchoesThroughTheInterpreterAndSendsRaw) {
    // Without true the call is remote: write_text sends the raw bytes to the caller and also draws
    // them locally through the interpreter, which sets local_fg to 14 (bright yellow).
    ConsoleFixture f;
    write_text(f.con, "\x1b[1;33mhi\x1b[3;4H!");
    EXPECT_EQ("\x1b[1;33mhi\x1b[3;4H!", f.sent());
    EXPECT_EQ("hi", f.row(1));
    EXPECT_EQ("   !", f.row(3));
    EXPECT_EQ(0x0E, f.attr(1, 1));
    EXPECT_EQ(14, f.con.door.local_fg);
}

}  // namespace
}  // namespace console
