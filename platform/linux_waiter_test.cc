/*
 * Drives LinuxWaiter over pipes whose far ends the test holds: it writes or closes those ends and
 * raises signals, then checks what wait_input brought into the keyboard and the line, and how
 * often on_end ran. Many waits pass 60000 ms even though they must return at once, so a wait that
 * wrongly blocked would show up as a stalled test.
 */
#include "platform/linux_waiter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "platform/linux_signals.h"
#include "platform/runtime.h"
#include "platform/testing/fake_clock.h"

namespace platform {
namespace {

// A waiter over a keyboard and a line on pipes; the test holds the far ends.
struct WaiterTest : ::testing::Test {
    int kb_pipe[2] = {-1, -1};
    int line_pipe[2] = {-1, -1};
    testing::FakeClock clock;
    LinuxKeyboard* keyboard = nullptr;
    LinuxLine* line = nullptr;
    LinuxDisplay display{-1, -1};
    LinuxWaiter* waiter = nullptr;
    int ends = 0;

    void SetUp() override {
        signals_install();
        // Takes any signal events still pending, so a signal raised by an earlier test does not
        // end this test's first wait.
        signals_take(true);
        ASSERT_EQ(0, ::pipe(kb_pipe));
        ASSERT_EQ(0, ::pipe(line_pipe));
        keyboard = new LinuxKeyboard(kb_pipe[0], clock);
        line = new LinuxLine(line_pipe[0], -1);
        waiter = new LinuxWaiter(*keyboard, *line, display);
        // Counts ends instead of halting, so each test can check that an event ends the program
        // exactly once.
        waiter->on_end = [this] { ++ends; };
    }
    void TearDown() override {
        delete waiter;
        delete line;
        delete keyboard;
        for (int fd : {kb_pipe[0], kb_pipe[1], line_pipe[0], line_pipe[1]})
            if (fd >= 0) ::close(fd);
    }
};

TEST_F(WaiterTest, WakesForTheLocalKeyboardInALocalSession) {
    keyboard->start();
    ASSERT_EQ(1, ::write(kb_pipe[1], "q", 1));
    ASSERT_EQ(1, ::write(line_pipe[1], "r", 1));
    waiter->wait_input(60000);   // returns at once: a key is there
    ASSERT_TRUE(keyboard->key_pressed());
    EXPECT_EQ('q', keyboard->read_key());
    // The line was never started, so it is not polled and the 'r' stays in its pipe.
    EXPECT_EQ(0u, line->available());   // the line is not in use
}

TEST_F(WaiterTest, WakesForTheCallersLineInARemoteSession) {
    line->start();
    ASSERT_EQ(2, ::write(line_pipe[1], "hi", 2));
    waiter->wait_input(60000);
    EXPECT_EQ(2u, line->available());
    EXPECT_EQ(0, ends);
}

TEST_F(WaiterTest, KeysAlreadyInAreNotWaitedForAgain) {
    keyboard->start();
    ASSERT_EQ(2, ::write(kb_pipe[1], "ab", 2));
    waiter->wait_input(0);
    // The first call already brought both keys into the keyboard, so key_pressed sets this poll's
    // timeout to 0.
    waiter->wait_input(60000);   // 'a' and 'b' are in: returns at once
    EXPECT_EQ('a', keyboard->read_key());
}

TEST_F(WaiterTest, PendingEscShortensTheWait) {
    keyboard->start();
    ASSERT_EQ(1, ::write(kb_pipe[1], "\x1b", 1));
    waiter->wait_input(0);
    EXPECT_FALSE(keyboard->key_pressed());
    // A lone ESC is not a key yet; once the fake clock passes ESC_TIMEOUT_MS, the keyboard's wait
    // limit keeps the next poll from blocking.
    clock.advance(KeyParser::ESC_TIMEOUT_MS);
    waiter->wait_input(60000);   // the ESC is due: no blocking
    ASSERT_TRUE(keyboard->key_pressed());
    EXPECT_EQ(27, keyboard->read_key());
}

TEST_F(WaiterTest, EndOfTheLocalKeyboardEndsOnce) {
    keyboard->start();
    ::close(kb_pipe[1]);
    // Set to -1 so TearDown does not close the descriptor a second time.
    kb_pipe[1] = -1;
    // poll sees end of file on the keyboard pipe; keyboard_end_reported lets only this first
    // report call on_end.
    waiter->wait_input(60000);
    EXPECT_EQ(1, ends);
    waiter->wait_input(0);   // no longer watched, no second end
    EXPECT_EQ(1, ends);
}

TEST_F(WaiterTest, TerminateAndInterruptEndTheProgram) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        ends = 0;
        ::raise(sig);
        // The handler only records the signal; on_end runs from this wait, and the next wait finds
        // nothing left to act on.
        waiter->wait_input(60000);
        EXPECT_EQ(1, ends);
        waiter->wait_input(0);
        EXPECT_EQ(1, ends);
    }
}

TEST_F(WaiterTest, HangUpIsCarrierLossInARemoteSession) {
    line->start();
    ::raise(SIGHUP);
    waiter->wait_input(60000);
    // With the line in use, the SIGHUP is passed to line.hang_up as carrier loss instead of ending
    // the program.
    EXPECT_FALSE(line->carrier());
    EXPECT_EQ(0, ends);
}

TEST_F(WaiterTest, HangUpOfTheSysopsTerminalEndsALocalSession) {
    keyboard->start();
    ::raise(SIGHUP);
    waiter->wait_input(60000);
    // With no line in use, the SIGHUP counts as an end.
    EXPECT_EQ(1, ends);
}

TEST_F(WaiterTest, WithoutAnEndHandlerTheProgramHalts) {
    waiter->on_end = nullptr;
    ::raise(SIGTERM);
    try {
        // With on_end cleared, wait_input calls halt(0), which here throws ProgramEnd carrying
        // code 0.
        waiter->wait_input(0);
        FAIL() << "no program end";
    } catch (const ProgramEnd& e) {
        EXPECT_EQ(0, e.code);
        EXPECT_FALSE(e.runtime_error);
    }
}

}  // namespace
}  // namespace platform
