// The status row, the caller's time and the time limit, on the test clock.
#include <string>

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/testing/console_fixture.h"
#include "platform/keyboard.h"

namespace console {
namespace {

using testing::ConsoleFixture;

// The help line as F1 draws it; counted, it is 61 characters, so a time placed at column 74 leaves
// 12 blanks after it, as the help tests expect.
constexpr char HELP[] =
    " F1=Help Toggel \xB3 F2=Chat \xB3 F7=+5Min \xB3 F8=-5Min \xB3 F10=Eject \xB3";

// Builds the expected row 25: the name is padded to 22 columns so the title starts at column 23,
// and the whole is padded to 73 so the time starts at column 74. For example, "ALICE SMITH" has 11
// characters and gets 11 blanks.
std::string status_row(const std::string& time) {
    std::string row = "ALICE SMITH";
    row.resize(22, ' ');
    row += "The Forest Glombery v2.00 - Node 1";
    row.resize(73, ' ');
    return row + time;
}

// One update draws the status row with attribute 0x17 on all 80 columns, then puts back everything
// the text window had.
TEST(StatusLine, DrawnAtStartWithNameTitleAndTime) {
    ConsoleFixture f;
    write_text(f.con, "\x1b[1;33mgame");
    update_status_line(f.con);
    EXPECT_EQ(status_row("29:60"), f.row(25));
    EXPECT_EQ(23, static_cast<int>(f.row(25).find("The Forest")) + 1);
    for (int x = 1; x <= 80; ++x) ASSERT_EQ(0x17, f.attr(x, 25)) << "column " << x;
    // Everything is given back: cursor, colours, window.
    EXPECT_EQ(5, f.cursor_x());
    EXPECT_EQ(1, f.cursor_y());
    // The escape set bold yellow, which is foreground 14 on background 0, so the attribute is
    // 0x0E.
    EXPECT_EQ(0x0E, f.screen().attr);
    EXPECT_EQ(14, f.con.door.local_fg);
    EXPECT_EQ(24, f.screen().win_bottom);
    EXPECT_TRUE(f.screen().cursor_visible);
    EXPECT_FALSE(f.con.door.status_redraw);
    // The status row is local only: the caller's line holds just what was written to it.
    EXPECT_EQ("\x1b[1;33mgame", f.sent());     // nothing of it reaches the caller
}

// The seconds shown count down from 60 within each minute, so a minute just begun still shows its
// full 60. At 61 s: 30 - 1 - 1 = 28 minutes and 60 - 1 = 59 seconds, which gives "28:59". Seconds
// are padded to two digits here.
TEST(StatusLine, CountsDownAndEndsAfterThirtyWholeMinutes) {
    const struct { int seconds; const char* shown; } cases[] = {
        {0, "29:60"}, {1, "29:59"}, {59, "29:01"}, {60, "28:60"}, {61, "28:59"},
        {29 * 60 + 59, "0:01"}, {30 * 60, nullptr}, {31 * 60, nullptr},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.seconds);
        ConsoleFixture f;
        // This first update draws "29:60" before the clock moves, so the expired cases can check
        // that the row is not drawn again.
        update_status_line(f.con);
        f.pc.clock.advance(tc.seconds * 1000LL);
        bool ended = f.ends_program([&] { update_status_line(f.con); });
        if (tc.shown) {
            EXPECT_FALSE(ended);
            EXPECT_EQ(status_row(tc.shown), f.row(25));
        } else {
            ASSERT_TRUE(ended);
            EXPECT_EQ(0, f.last_end.code);
            EXPECT_FALSE(f.last_end.runtime_error);
            // At the limit the caller gets only a line break. The local cursor moving from row 1
            // to row 2 shows that the break was echoed too.
            EXPECT_EQ("\r\n", f.sent());
            EXPECT_EQ(status_row("29:60"), f.row(25));   // not drawn again
            EXPECT_EQ(24, f.screen().win_bottom);
            EXPECT_EQ(2, f.cursor_y());
        }
    }
}

// The clock starts 2 s before the limit. The key wait's own idle updates end the program without
// any key being pressed.
TEST(StatusLine, TimeLimitEndsTheWaitAtItsStatusUpdate) {
    ConsoleFixture f;
    f.pc.clock.advance(29 * 60 * 1000LL + 58 * 1000);
    ASSERT_TRUE(f.ends_program([&] { read_key(f.con); }));
    EXPECT_EQ(0, f.last_end.code);
    // The end must fall within the first second of a wall-clock minute, that is, at the first
    // update after minute 30 begins.
    EXPECT_LT(f.pc.clock.wall_ms % 60000, 1000);   // at the first update of minute 30
}

// The expected values show that an earlier hour is taken as past midnight (23:59:30 to 0:00:15 is
// 45 s), while an earlier time within the same hour counts as no time at all.
TEST(StatusLine, ElapsedTime) {
    const struct {
        int sh, sm, ss, h, m, s;
        Elapsed e;
    } cases[] = {
        {10, 0, 0, 10, 0, 0, {0, 0, 0}},
        {10, 0, 0, 11, 2, 3, {1, 2, 3}},
        {23, 59, 30, 0, 0, 15, {0, 0, 45}},        // past midnight
        {10, 30, 0, 10, 20, 0, {0, 0, 0}},         // clock set back
    };
    for (const auto& tc : cases) {
        ConsoleFixture f;
        f.con.door.start_hour = tc.sh;
        f.con.door.start_minute = tc.sm;
        f.con.door.start_second = tc.ss;
        Elapsed e = elapsed_time(f.con, tc.h, tc.m, tc.s);
        EXPECT_EQ(tc.e.hours, e.hours);
        EXPECT_EQ(tc.e.minutes, e.minutes);
        EXPECT_EQ(tc.e.seconds, e.seconds);
    }
}

// Because no time has elapsed, the caller keeps the whole 30 minutes.
TEST(StatusLine, ClockSetBackShowsTheFullTime) {
    ConsoleFixture f;
    f.con.door.start_minute = 20;               // started at 10:20, now 10:00
    update_status_line(f.con);
    EXPECT_EQ(status_row("29:60"), f.row(25));
    EXPECT_EQ(30, minutes_left(f.con));
}

// Minutes left are the start minutes plus the sysop's minutes, less whole elapsed minutes: 30 + 5
// = 35. Here the prompt text leaves its seconds unpadded: at 10:00:55 it shows 60 - 55 = 5, giving
// "34:5".
TEST(StatusLine, MinutesLeftAndPromptTime) {
    ConsoleFixture f;
    f.con.door.sysop_minutes = 5;
    EXPECT_EQ(35, minutes_left(f.con));
    EXPECT_EQ("34:60", time_left_text(f.con, 10, 0, 0));
    EXPECT_EQ("34:5", time_left_text(f.con, 10, 0, 55));     // a begun minute is not taken
    EXPECT_EQ(35, minutes_left(f.con));
    // 59 s is less than a whole minute, so nothing is taken yet.
    f.pc.clock.advance(59 * 1000);
    EXPECT_EQ(35, minutes_left(f.con));
    EXPECT_EQ("0:1", time_left_text(f.con, 10, 34, 59));
    EXPECT_EQ("0:00", time_left_text(f.con, 10, 35, 0));     // time up
}

// "8999:60" fills columns 74 to 80 exactly. Row 1 must survive, which shows that writing the last
// cell did not scroll the screen.
TEST(StatusLine, LongTimeStaysOnTheRowWithoutScrolling) {
    ConsoleFixture f;
    f.con.door.minutes_at_start = 9000;
    write_line(f.con, "top line");
    update_status_line(f.con);
    EXPECT_EQ("top line", f.row(1));
    EXPECT_EQ("8999:60", f.row(25).substr(73));
}

// sysop_key always clears the key it was given. The help line appears at once without a time, and
// the time is added only by the next update. The second F1 redraws the help line, and the name
// comes back only at the next update.
TEST(SysopKeys, F1TwiceDrawsTheHelpLineTwiceThenTheNameComesBack) {
    ConsoleFixture f;
    update_status_line(f.con);
    std::uint8_t key = 'x';
    sysop_key(f.con, key, 1);
    EXPECT_EQ(0, key);
    EXPECT_TRUE(f.con.door.help_shown);
    EXPECT_EQ(HELP, f.row(25));
    EXPECT_EQ(61u, f.row(25).size());
    for (int x = 1; x <= 80; ++x) ASSERT_EQ(0x17, f.attr(x, 25)) << "column " << x;

    update_status_line(f.con);                  // the time joins the help line
    EXPECT_EQ(std::string(HELP) + "            29:60", f.row(25));

    sysop_key(f.con, key, 1);
    EXPECT_FALSE(f.con.door.help_shown);
    EXPECT_EQ(HELP, f.row(25));                 // drawn again, standing
    update_status_line(f.con);
    EXPECT_EQ(status_row("29:60"), f.row(25));
    EXPECT_EQ("", f.sent());
}

// The wait handles F1 and still returns the typed key. Its own status update then adds the time,
// or brings back the name row.
TEST(SysopKeys, F1InAWaitActsAndTheWaitGoesOn) {
    ConsoleFixture f;
    update_status_line(f.con);
    f.sysop_presses(platform::SCAN_F1);
    f.sysop_types("a");
    EXPECT_EQ('a', read_key(f.con));
    EXPECT_EQ(std::string(HELP) + "            29:60", f.row(25));
    f.sysop_presses(platform::SCAN_F1);
    f.sysop_types("b");
    EXPECT_EQ('b', read_key(f.con));
    EXPECT_EQ(status_row("29:60"), f.row(25));  // the wait's own update
}

// 30 + 10 = 40 minutes, shown as "39:60".
TEST(SysopKeys, F7TwiceGivesTenMinutesMore) {
    ConsoleFixture f;
    f.sysop_presses(platform::SCAN_F7);
    f.sysop_presses(platform::SCAN_F7);
    f.sysop_types("a");
    EXPECT_EQ('a', read_key(f.con));
    EXPECT_EQ(10, f.con.door.sysop_minutes);
    update_status_line(f.con);
    EXPECT_EQ(status_row("39:60"), f.row(25));
}

// After 27 minutes, 3 are left; F8 makes that 3 - 5 < 0, so the wait ends the program before it
// returns the queued "a".
TEST(SysopKeys, F8WithThreeMinutesLeftEndsAtTheNextUpdate) {
    ConsoleFixture f;
    f.pc.clock.advance(27 * 60 * 1000LL);
    update_status_line(f.con);
    EXPECT_EQ(status_row("2:60"), f.row(25));
    f.sysop_presses(platform::SCAN_F8);
    f.sysop_types("a");
    // The keys are read on the wait's first pass, before its update.
    ASSERT_TRUE(f.ends_program([&] { read_key(f.con); }));
    EXPECT_EQ(0, f.last_end.code);
    EXPECT_EQ(-5, f.con.door.sysop_minutes);
}

// Two empty lines give "\r\n\r\n", and colour 15 on 0 sends bold white. Locally the farewell lands
// on row 3, below "game", with attribute 0x0F.
TEST(SysopKeys, F10SaysFarewellOnBothScreensAndEnds) {
    ConsoleFixture f;
    write_text(f.con, "game");
    f.take_sent();
    f.sysop_presses(platform::SCAN_F10);
    ASSERT_TRUE(f.ends_program([&] { read_key(f.con); }));
    EXPECT_EQ(0, f.last_end.code);
    EXPECT_FALSE(f.last_end.runtime_error);
    const char farewell[] = "The SYSOP has terminated the game and is returning you to the BBS!";
    EXPECT_EQ(std::string("\r\n\r\n\x1b[1;37m") + farewell, f.take_sent());
    EXPECT_EQ(farewell, f.row(3));
    EXPECT_EQ(0x0F, f.attr(1, 3));
    EXPECT_EQ(500, f.pc.clock.slept_ms);
    EXPECT_EQ(f.pc.line.sent, f.pc.line.flushed);   // drained before the pause
}

}  // namespace
}  // namespace console
