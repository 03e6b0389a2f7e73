// The sysop's chat on rows 19 to 24 of both screens: typing from both
// sides, backspace, the word wrap at column 76, the two halves that stand
// in for scrolling, and what the interrupted prompt receives afterwards.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/testing/console_fixture.h"
#include "platform/keyboard.h"

namespace console {
namespace {

using testing::ConsoleFixture;

constexpr char BANNER[] = " The SYSOP wants to chat with you.       [ESC] to exit.";

struct ChatScreen {
    std::vector<std::string> rows;      // rows 19 to 24
    int x = 0, y = 0;
};

// Opens the chat with F2, lets the keys queued so far be typed, takes a
// picture of the chat rows when the door next idles, and ends the chat
// with Esc. Returns what the interrupted wait received.
std::uint8_t chat(ConsoleFixture& f, ChatScreen& seen, const std::string& sysop_keys,
                  const std::string& caller_keys = "") {
    update_status_line(f.con);
    f.sysop_presses(platform::SCAN_F2);
    f.sysop_types(sysop_keys);
    f.caller_types(caller_keys);
    f.later([&] {
        for (int y = 19; y <= 24; ++y) seen.rows.push_back(f.row(y));
        seen.x = f.cursor_x();
        seen.y = f.cursor_y();
        f.sysop_types("\x1b");
    });
    return read_key(f.con);
}

TEST(Chat, TypingFromBothSidesInTheirColours) {
    ConsoleFixture f;
    ChatScreen seen;
    EXPECT_EQ(3, chat(f, seen, "hi", "yo"));
    EXPECT_EQ(BANNER, seen.rows[0]);
    EXPECT_EQ("\xAFhiyo", seen.rows[1]);
    EXPECT_EQ(6, seen.x);
    EXPECT_EQ(20, seen.y);

    std::string clear_rows;
    for (int y = 20; y <= 24; ++y) clear_rows += "\x1b[" + std::to_string(y) + ";1f\x1b[K";
    std::string end_rows;
    for (int y = 19; y <= 24; ++y) end_rows += "\x1b[" + std::to_string(y) + ";1f\x1b[K";
    EXPECT_EQ("\x1b[19;1f\x1b[30;43m" + std::string(BANNER) + "\x1b[K\x1b[0m" + clear_rows +
                  "\x1b[20;1f\xAF\x1b[1;36mhi\x1b[33myo\x1b[36m\x1b\x1b[0m" + end_rows,
              f.sent());
    // Esc ends the chat and leaves its rows empty on the local console.
    for (int y = 19; y <= 24; ++y) EXPECT_EQ("", f.row(y)) << "row " << y;
    EXPECT_FALSE(f.con.door.in_chat);
    EXPECT_EQ(7, f.con.door.cur_fg);
}

TEST(Chat, ColoursOnTheLocalConsole) {
    ConsoleFixture f;
    update_status_line(f.con);
    f.sysop_presses(platform::SCAN_F2);
    f.sysop_types("s");
    f.caller_types("c");
    std::vector<std::uint8_t> attrs;
    f.later([&] {
        attrs = {f.attr(1, 19), f.attr(80, 19), f.attr(1, 20), f.attr(2, 20), f.attr(3, 20)};
        f.sysop_types("\x1b");
    });
    read_key(f.con);
    EXPECT_EQ((std::vector<std::uint8_t>{0x60, 0x60, 0x07, 0x0B, 0x0E}), attrs);
}

TEST(Chat, BackspaceErasesOnBothScreens) {
    ConsoleFixture f;
    ChatScreen seen;
    chat(f, seen, "ab\b");
    EXPECT_EQ("\xAF" "a", seen.rows[1]);
    EXPECT_EQ(3, seen.x);
    EXPECT_NE(std::string::npos, f.sent().find("ab\b \b"));
}

// Most terminals send DEL for their backspace key: it erases as 8 does,
// from either side, instead of standing as a glyph on the local console
// and erasing nothing at the caller.
TEST(Chat, DeleteErasesAsBackspaceDoes) {
    for (bool from_caller : {true, false}) {
        SCOPED_TRACE(from_caller);
        ConsoleFixture f;
        ChatScreen seen;
        if (from_caller) chat(f, seen, "", "ab\x7f" "c");
        else chat(f, seen, "ab\x7f" "c");
        EXPECT_EQ("\xAF" "ac", seen.rows[1]);
        EXPECT_EQ(4, seen.x);
        EXPECT_NE(std::string::npos, f.sent().find("ab\b \bc"));
        EXPECT_EQ(std::string::npos, f.sent().find('\x7f'));
    }
}

// The Esc that ends a chat is echoed, and nothing of it is left over: the
// next chat's banner and the game's next text start where they should,
// without a stray glyph.
TEST(Chat, TheEndingEscLeavesNothingBehind) {
    ConsoleFixture f;
    ChatScreen first, second;
    chat(f, first, "one");
    chat(f, second, "two");
    EXPECT_EQ(BANNER, second.rows[0]);
    EXPECT_EQ("\xAFtwo", second.rows[1]);
    goto_xy(f.con, 1, 5);
    write_text(f.con, "Back in the forest");
    EXPECT_EQ("Back in the forest", f.row(5));
}

TEST(Chat, WordWrapCarriesTheWordToTheNextRow) {
    ConsoleFixture f;
    ChatScreen seen;
    std::string a(60, 'a'), b(13, 'b');
    chat(f, seen, a + " " + b + "c");
    EXPECT_EQ("\xAF" + a, seen.rows[1]);
    EXPECT_EQ(b + "c", seen.rows[2]);
    EXPECT_EQ(15, seen.x);
    EXPECT_EQ(21, seen.y);
    std::string erase;
    for (int i = 0; i < 13; ++i) erase += "\b \b";
    EXPECT_NE(std::string::npos, f.sent().find(b + erase + "\r\n" + b + "c"));
}

TEST(Chat, EightyCharactersWithoutASpaceBreakAtColumn76) {
    ConsoleFixture f;
    ChatScreen seen;
    chat(f, seen, std::string(80, 'x'));
    EXPECT_EQ("\xAF" + std::string(74, 'x'), seen.rows[1]);
    EXPECT_EQ(std::string(6, 'x'), seen.rows[2]);
    EXPECT_EQ(std::string::npos, f.sent().find('\b'));
}

TEST(Chat, EnterWorksInTwoHalvesWithoutScrolling) {
    ConsoleFixture f;
    ChatScreen seen;
    chat(f, seen, "a\rb\rc\rd\re\rf");
    EXPECT_EQ((std::vector<std::string>{"\xAF" "f", "", "", "\xAF" "c", "\xAF" "d", "\xAF" "e"}),
              seen.rows);
    EXPECT_EQ(3, seen.x);
    EXPECT_EQ(19, seen.y);
    // Enter on row 22 goes on at row 23; Enter on row 24 clears rows 19
    // to 21 and goes on at row 19.
    EXPECT_NE(std::string::npos, f.sent().find("c\r\n\xAF" "d"));
    EXPECT_NE(std::string::npos,
              f.sent().find("e\r\x1b[19;1f\x1b[K\x1b[20;1f\x1b[K\x1b[21;1f\x1b[K\x1b[19;1f\xAF" "f"));
}

TEST(Chat, ReachingRow22AgainClearsTheLowerHalf) {
    ConsoleFixture f;
    ChatScreen seen;
    chat(f, seen, "a\rb\rc\rd\re\rf\rg\rh\ri");
    EXPECT_EQ((std::vector<std::string>{"\xAF" "f", "\xAF" "g", "\xAF" "h", "\xAF" "i", "", ""}),
              seen.rows);
}

TEST(Chat, F2DuringAChatDoesNothing) {
    ConsoleFixture f;
    update_status_line(f.con);
    f.sysop_presses(platform::SCAN_F2);
    f.sysop_types("x");
    f.sysop_presses(platform::SCAN_F2);
    f.sysop_types("y\x1b");
    EXPECT_EQ(3, read_key(f.con));
    const std::string sent = f.sent();
    EXPECT_EQ(sent.find(BANNER), sent.rfind(BANNER));
    EXPECT_NE(std::string::npos, sent.find("xy\x1b"));
}

TEST(Chat, KeyThreeEndsTheMorePromptButNotTheOthers) {
    {
        ConsoleFixture f;
        f.sysop_presses(platform::SCAN_F2);
        f.sysop_types("\x1b");
        more_prompt(f.con);
        EXPECT_EQ(std::string::npos, f.sent().find("MoRE"));
        EXPECT_EQ("\r\n", f.sent().substr(f.sent().size() - 2));
        EXPECT_TRUE(f.pc.keyboard.keys.empty());
    }
    {
        ConsoleFixture f;
        f.sysop_presses(platform::SCAN_F2);
        f.sysop_types("\x1b" "n");
        EXPECT_EQ('N', ask_yes_no(f.con));
    }
    {
        ConsoleFixture f;
        f.sysop_presses(platform::SCAN_F2);
        f.sysop_types("\x1b" "q");
        EXPECT_EQ('Q', ask_choice(f.con, 's', "SQ", "Go"));
    }
}

TEST(Chat, CarrierLossDuringAChatEndsTheProgram) {
    ConsoleFixture f;
    f.sysop_presses(platform::SCAN_F2);
    f.later([&] { f.pc.line.up = false; });
    ASSERT_TRUE(f.ends_program([&] { read_key(f.con); }));
    EXPECT_EQ(0, f.last_end.code);
}

TEST(Chat, LocalCallChatsOnTheConsoleOnly) {
    ConsoleFixture f(true);
    ChatScreen seen;
    EXPECT_EQ(3, chat(f, seen, "hello"));
    EXPECT_EQ(BANNER, seen.rows[0]);
    EXPECT_EQ("\xAFhello", seen.rows[1]);
    EXPECT_EQ("", f.sent());
}

}  // namespace
}  // namespace console
