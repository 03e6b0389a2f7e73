// LinuxDisplay on a pseudo-terminal of other sizes: the notice in place of
// the screen while it is too small, keys waiting meanwhile, and the last
// screen left on the terminal it gives back.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <string>

#include "platform/linux_keyboard.h"
#include "platform/linux_terminal.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/pty.h"

namespace platform {
namespace {

bool has(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

void resize(const testing::Pty& pty, int cols, int rows) {
    struct winsize ws {};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    ASSERT_EQ(0, ::ioctl(pty.master, TIOCSWINSZ, &ws));
}

using testing::Pty;

TEST(LinuxDisplay, NoticeOnASmallTerminalThenTheScreenOnceItFits) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    TextScreen s;
    screen_write(s, "Hello from the forest");
    const struct { int cols, rows; } small[] = {{80, 24}, {60, 20}};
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

    void type_ab() {
        ASSERT_GE(pty.slave, 0);
        resize(pty, 60, 20);
        kb.shown_on = &d;
        ASSERT_TRUE(d.start());
        kb.start();
        ASSERT_EQ(2, ::write(pty.master, "ab", 2));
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
