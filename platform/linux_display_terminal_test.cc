// LinuxDisplay on a pseudo-terminal of other sizes: 24 rows with the status
// row in the title, the notice in place of the screen while it is too
// small, keys waiting meanwhile but for Ctrl-C, and the last screen left on
// the terminal it gives back.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <string>

#include "platform/linux_keyboard.h"
#include "platform/linux_line.h"
#include "platform/linux_signals.h"
#include "platform/linux_terminal.h"
#include "platform/linux_waiter.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/pty.h"

namespace platform {
namespace {

bool has(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

// The bytes without their colour sequences (ESC [ ... m).
std::string without_colours(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const std::size_t m = s.find('m', i);
        if (s.compare(i, 2, "\x1b[") == 0 && m != std::string::npos &&
            s.find_first_not_of("0123456789;", i + 2) == m) {
            i = m;
            continue;
        }
        out.push_back(s[i]);
    }
    return out;
}

void resize(const testing::Pty& pty, int cols, int rows) {
    struct winsize ws {};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ASSERT_EQ(0, ::ioctl(pty.master, TIOCSWINSZ, &ws));
}

using testing::Pty;

// Output passed as it is written, so that the bytes can be compared.
void output_as_written(const Pty& pty) {
    struct termios t;
    ASSERT_EQ(0, ::tcgetattr(pty.slave, &t));
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    ASSERT_EQ(0, ::tcsetattr(pty.slave, TCSANOW, &t));
}

// The door's screen: text in its window's first and last rows, and the
// status row below the window.
TextScreen door_screen(std::string_view status) {
    TextScreen s;
    screen_window(s, 1, 1, TextScreen::COLS, SHORT_ROWS);
    screen_write(s, "top");
    screen_goto(s, 1, SHORT_ROWS);
    screen_write(s, "bottom");
    for (std::size_t i = 0; i < status.size(); ++i)
        s.at(static_cast<int>(i) + 1, TextScreen::ROWS) = Cell{static_cast<std::uint8_t>(status[i]), 0x1F};
    return s;
}

TEST(LinuxDisplay, OnTwentyFourRowsTheWindowIsWholeAndTheStatusRowIsTheTitle) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    resize(pty, 80, 24);
    output_as_written(pty);
    LinuxDisplay d(pty.slave, -1);
    ASSERT_TRUE(d.start());
    pty.drain();
    EXPECT_TRUE(d.fits());
    d.present(door_screen("BRAM   59:52"));
    std::string drawn = without_colours(pty.drain());
    EXPECT_TRUE(has(drawn, "\x1b[1;1Htop"));
    EXPECT_TRUE(has(drawn, "\x1b[24;1Hbottom"));
    EXPECT_FALSE(has(drawn, "\x1b[25;")) << "nothing is drawn below the terminal's last row";
    EXPECT_EQ(drawn.find(TITLE_PUSH), drawn.rfind(TITLE_PUSH));
    EXPECT_LT(drawn.find(TITLE_PUSH), drawn.find(title_sequence("BRAM  59:52")));

    // The count-down ticks: the title alone changes, the terminal's own
    // title stays pushed once.
    d.present(door_screen("BRAM   59:51"));
    EXPECT_EQ(title_sequence("BRAM  59:51"), pty.drain());
    const unsigned writes = d.writes;
    d.present(door_screen("BRAM   59:51"));
    EXPECT_EQ(writes, d.writes) << "no write without a change";

    // A fatal signal gives the terminal its title back too.
    terminal_guard_restore_all();
    EXPECT_EQ(std::string(TITLE_POP) + std::string(TERMINAL_LEAVE), pty.drain());

    // 25 rows again: the status row on the screen, the title given back.
    resize(pty, 80, 25);
    d.invalidate();
    d.present(door_screen("BRAM   59:50"));
    drawn = without_colours(pty.drain());
    EXPECT_EQ(0u, drawn.find(TITLE_POP));
    EXPECT_TRUE(has(drawn, "\x1b[25;1H"));
    EXPECT_TRUE(has(drawn, "BRAM   59:50"));

    resize(pty, 80, 24);
    d.invalidate();
    d.present(door_screen("BRAM   59:49"));
    EXPECT_TRUE(has(pty.drain(), std::string(TITLE_PUSH) + title_sequence("BRAM  59:49")));
    d.stop();
    EXPECT_EQ(std::string(TITLE_POP) + std::string(TERMINAL_LEAVE), pty.drain());
}

// The setup's window takes all 25 rows: 24 rows show its top until the
// cursor or text reaches row 25, then its last 24; no title is set.
TEST(LinuxDisplay, OnTwentyFourRowsAWholeScreenWindowFollowsItsLastRow) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    resize(pty, 80, 24);
    output_as_written(pty);
    LinuxDisplay d(pty.slave, -1);
    ASSERT_TRUE(d.start());
    pty.drain();
    TextScreen s;
    screen_write(s, "AAAAA\r\n");
    d.present(s);
    EXPECT_TRUE(has(without_colours(pty.drain()), "\x1b[1;1HAAAAA"));
    for (int i = 2; i <= 25; ++i) screen_write(s, "line " + std::to_string(i) + (i < 25 ? "\r\n" : ""));
    d.present(s);
    const std::string drawn = without_colours(pty.drain());
    EXPECT_TRUE(has(drawn, "\x1b[1;1Hline 2"));
    EXPECT_TRUE(has(drawn, "\x1b[24;1Hline\x1b[24;6H25")) << "only the cells that changed";
    EXPECT_FALSE(has(drawn, "AAAAA"));
    EXPECT_FALSE(has(drawn, "\x1b]2;"));
    d.stop();
    EXPECT_EQ(TERMINAL_LEAVE, pty.drain());
}

TEST(LinuxDisplay, NoticeOnASmallTerminalThenTheScreenOnceItFits) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    TextScreen s;
    screen_write(s, "Hello from the forest");
    const struct { int cols, rows; } small[] = {{80, 23}, {79, 24}, {60, 20}};
    for (const auto& size : small) {
        SCOPED_TRACE(size.cols);
        resize(pty, size.cols, size.rows);
        LinuxDisplay d(pty.slave, -1);
        ASSERT_TRUE(d.start());
        d.present(s);
        std::string drawn = pty.drain();
        EXPECT_FALSE(d.fits());
        EXPECT_TRUE(has(drawn, "Terminal too small: " + std::to_string(size.cols) + "x" +
                                   std::to_string(size.rows) + "."));
        EXPECT_FALSE(has(drawn, "Hello")) << "no screen row is drawn on it";

        unsigned writes = d.writes;
        screen_write(s, "!");
        d.present(s);
        EXPECT_EQ(writes, d.writes) << "the notice is drawn once per size";

        resize(pty, 100, 30);            // larger than needed is fine
        d.invalidate();                  // as the waiter does on SIGWINCH
        EXPECT_TRUE(d.fits());
        d.present(s);
        drawn = pty.drain();
        EXPECT_TRUE(has(drawn, "\x1b[2J")) << "drawn whole, over the notice";
        EXPECT_TRUE(has(drawn, "Hello from the forest"));
        d.stop();
        pty.drain();
    }
}

TEST(LinuxDisplay, AnUnknownSizeIsTakenToFit) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    resize(pty, 0, 0);
    LinuxDisplay d(pty.slave, -1);
    ASSERT_TRUE(d.start());
    EXPECT_TRUE(d.fits());
}

// A 60x20 terminal, too small for the screen, on which "ab" has been typed
// and read by the keyboard.
struct SmallTerminalTyped {
    Pty pty;
    testing::FakeClock clock;
    LinuxDisplay d{pty.slave, -1};
    LinuxKeyboard kb{pty.slave, clock};

    void type_ab() { type("ab"); }
    void type(const std::string& keys) {
        ASSERT_GE(pty.slave, 0);
        resize(pty, 60, 20);
        kb.shown_on = &d;
        ASSERT_TRUE(d.start());
        kb.start();
        ASSERT_EQ(static_cast<ssize_t>(keys.size()), ::write(pty.master, keys.data(), keys.size()));
        struct pollfd p{pty.slave, POLLIN, 0};
        ASSERT_EQ(1, ::poll(&p, 1, 5000));
        kb.pump(p.revents);
    }
};

TEST(LinuxDisplay, KeysWaitWhileTheScreenCannotBeShown) {
    SmallTerminalTyped t;
    ASSERT_NO_FATAL_FAILURE(t.type_ab());
    EXPECT_FALSE(t.kb.key_pressed());      // read from the terminal, but held

    resize(t.pty, 80, 25);
    t.d.invalidate();
    ASSERT_TRUE(t.kb.key_pressed());
    EXPECT_EQ('a', t.kb.read_key());
    EXPECT_EQ('b', t.kb.read_key());
}

// A sysop console attached from elsewhere has a screen that fits: its keys
// (F7 here) are served while the terminal's own keys wait, and they come
// behind the terminal's keys once the screen is shown again.
TEST(LinuxDisplay, KeysFromASysopConsoleDoNotWaitForTheTerminal) {
    SmallTerminalTyped t;
    ASSERT_NO_FATAL_FAILURE(t.type_ab());
    t.kb.feed(std::string("\0\x41", 2));
    ASSERT_TRUE(t.kb.key_pressed());
    EXPECT_EQ(0, t.kb.read_key());
    EXPECT_EQ(0x41, t.kb.read_key());
    EXPECT_FALSE(t.kb.key_pressed());      // the terminal's keys still wait

    t.kb.feed("c");
    resize(t.pty, 80, 25);
    t.d.invalidate();
    std::string read;
    while (t.kb.key_pressed()) read.push_back(static_cast<char>(t.kb.read_key()));
    EXPECT_EQ("abc", read);
}

// Ctrl-C is the size notice's way out: while the screen cannot be shown it
// ends the program as SIGINT does; the other keys go on waiting.
TEST(LinuxDisplay, CtrlCOnATooSmallTerminalEndsTheProgram) {
    signals_install();
    SmallTerminalTyped t;
    ASSERT_NO_FATAL_FAILURE(t.type("a\x03" "b"));
    LinuxLine line{-1, -1};
    LinuxWaiter waiter{t.kb, line, t.d};
    int ends = 0;
    waiter.on_end = [&] { ++ends; };
    waiter.wait_input(0);
    EXPECT_EQ(1, ends);
    waiter.wait_input(0);
    EXPECT_EQ(1, ends) << "once";

    // An extended key's scan code 3 is no Ctrl-C.
    t.kb.parser.keys.push_back(0);
    t.kb.parser.keys.push_back(CTRL_C);
    EXPECT_FALSE(t.kb.take_held_interrupt());

    // Where the screen is shown, Ctrl-C is the program's key.
    resize(t.pty, 80, 24);
    t.d.invalidate();
    t.kb.parser.keys.push_back(CTRL_C);
    waiter.wait_input(0);
    EXPECT_EQ(1, ends);
    std::string read;
    while (t.kb.key_pressed()) read.push_back(static_cast<char>(t.kb.read_key()));
    EXPECT_EQ(std::string("ab\0\x03\x03", 5), read);
}

TEST(LinuxDisplay, KeepsTheLastScreenOnTheTerminalItGivesBack) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    resize(pty, 80, 25);
    struct termios t;
    ASSERT_EQ(0, ::tcgetattr(pty.slave, &t));
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);   // the bytes as written
    ASSERT_EQ(0, ::tcsetattr(pty.slave, TCSANOW, &t));
    TextScreen s;
    screen_window(s, 1, 1, TextScreen::COLS, 24);
    LinuxDisplay d(pty.slave, -1);
    d.keep_last_screen = true;
    ASSERT_TRUE(d.start());
    screen_write(s, "*** YOU'VE BEEN HERE TOO LONG ***");
    d.present(s);
    pty.drain();
    d.stop();
    EXPECT_EQ(std::string(TERMINAL_CLEAR) + std::string(TERMINAL_LEAVE) +
                  "\x1b[0;37;40m*** YOU'VE BEEN HERE TOO LONG ***\x1b[0m\r\n",
              pty.drain());
}

}  // namespace
}  // namespace platform
