/*
 * Tests the setup console's colour-code writer, line reader, choice prompt and <MoRE> prompt
 * through a fixture that queues keys and models the local screen. Screen rows and columns count
 * from 1, and row_trimmed drops trailing spaces, which is why a line of one space echoes as empty.
 */
#include "setup/setup_console.h"

#include <gtest/gtest.h>

#include "setup/testing/setup_fixture.h"

namespace setup {
namespace {

using testing::SetupFixture;

// Each text is written at the start of row 1, and the colour of the last character shown is
// checked.
TEST(SetupWriteCoded, SetsTheTextColourOnlyByTheSetupTable) {
    const struct {
        const char* text;
        std::uint8_t start_attr;
        const char* shown;
        std::uint8_t attr;      // of the last character shown
    } cases[] = {
        {"`2A", 0x07, "A", 0x02},
        {"`0A", 0x07, "A", 0x0A},
        {"`%A", 0x07, "A", 0x0F},
        {"`$A", 0x17, "A", 0x1E},       // the background stays blue
        {"`(A", 0x17, "A", 0x94},       // blinking red over the background
        {"`(`2A", 0x07, "A", 0x02},     // a later code ends the blink
        {"`)A", 0x0C, "A", 0x0C},       // unlisted here: no change
        {"`zA", 0x0C, "A", 0x0C},
        {"AB`", 0x07, "AB", 0x07},      // a last backtick ends the text
        {"A``B", 0x07, "AB", 0x07},     // a backtick as a code
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SetupFixture f;
        // Only the background bits 0x70 survive a code, so the blink bit is dropped. From 0x17,
        // "`$" gives 0x10|0x0E = 0x1E, and "`(" gives 0x10|0x84 = 0x94.
        f.pc.os.screen.attr = c.start_attr;
        setup_write_coded(f.pc.os, c.text, 0);
        EXPECT_EQ(c.shown, f.pc.row_trimmed(1));
        int last = static_cast<int>(std::string_view(c.shown).size());
        // The last character shown stands at the column equal to the count shown, e.g. column 2
        // for "AB".
        EXPECT_EQ(c.attr, f.pc.os.screen.at(last, 1).attr);
    }
}

TEST(SetupWriteCoded, LineEndMovesToTheNextLineStart) {
    SetupFixture f;
    // The literal 1 ends the line and 0 leaves it open. So "two" starts row 2, and the cursor
    // stops at column 4, just after it.
    setup_write_coded(f.pc.os, "`2one", 1);
    setup_write_coded(f.pc.os, "two", 0);
    EXPECT_EQ("one\ntwo\n", f.screen());
    EXPECT_EQ(4, f.pc.os.screen.cursor_x);
}

TEST(SetupReadLine, EditsAndEchoes) {
    const struct {
        const char* name;
        std::string keys;
        std::string line;
        const char* echo;
    } cases[] = {
        {"plain", "abc\r", "abc", "abc"},
        {"empty", "\r", "", ""},
        {"backspace", "abx\bc\r", "abc", "abc"},
        {"delete key as backspace", "abx\x7f" "c\r", "abc", "abc"},
        {"backspace on nothing", "\b\bx\r", "x", "x"},
        {"all taken back", "ab\b\b\r", "", ""},
        {"extended key ignored", std::string("a\0\x48" "b\r", 5), "ab", "ab"},
        {"control keys ignored", "a\x1b\tb\r", "ab", "ab"},
        {"one space", " \r", " ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetupFixture f;
        f.type(c.keys);
        EXPECT_EQ(c.line, setup_read_line(f.pc.os));
        EXPECT_EQ(c.echo, f.pc.row_trimmed(1));
        // Enter always leaves the cursor at column 1 of row 2.
        EXPECT_EQ(2, f.pc.os.screen.cursor_y);     // Enter ended the screen line
        EXPECT_EQ(1, f.pc.os.screen.cursor_x);
    }
}

TEST(SetupReadLine, TakesAtMost255CharactersAndErasesAcrossTheWrap) {
    SetupFixture f;
    // Only 255 of the 300 x's are taken, and the Backspace leaves 254.
    f.type(std::string(300, 'x') + "\b\r");
    EXPECT_EQ(std::string(254, 'x'), setup_read_line(f.pc.os));

    SetupFixture g;
    // The 80 y's fill row 1, and the cursor wraps to row 2. The first Backspace goes back to
    // column 80 of row 1 and blanks it, and the second blanks column 79.
    g.type(std::string(80, 'y') + "\b\b\r");    // the 80th wrapped the cursor
    EXPECT_EQ(std::string(78, 'y'), setup_read_line(g.pc.os));
    EXPECT_EQ(std::string(78, 'y'), g.pc.row_trimmed(1));
}

TEST(SetupAskChoice, TakesOnlyAcceptedKeysInUpperCase) {
    const struct {
        const char* name;
        std::string keys;
        char chosen;
    } cases[] = {
        {"lower case accepted", "i", 'I'},
        {"space is the default", " ", 'Q'},
        {"enter is the default", "\r", 'Q'},
        {"others ignored", "xz5u", 'U'},
        // PgUp sends 0 and the scan code 49h, the code of 'I': no choice.
        {"extended key ignored", std::string("\0\x49" "c", 3), 'C'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetupFixture f;
        f.type(c.keys);
        // The accepted keys are mixed case and the default is lower case; all are compared in
        // upper case.
        EXPECT_EQ(c.chosen, setup_ask_choice(f.pc.os, 'q', "CIuRQ"));
        EXPECT_EQ(std::string("\n  Your choice [Q]>>>---> ") + c.chosen + "\n", f.screen());
        // The scan code of an extended key is read and thrown away, so no key is left queued.
        EXPECT_TRUE(f.pc.keyboard.keys.empty());
    }
}

TEST(SetupMorePrompt, WaitsForAPlainKey) {
    SetupFixture f;
    f.type(std::string("\0\xC8", 2));
    f.type("x");
    f.type("y");
    setup_more_prompt(f.pc.os);
    EXPECT_EQ("<MoRE>\n", f.screen());
    // 0 and C8h are skipped; x ends the prompt and y stays for later.
    EXPECT_EQ(1u, f.pc.keyboard.keys.size());
    // The prompt ends with "`7", so it leaves the text colour at 7.
    EXPECT_EQ(7, f.pc.os.screen.attr & 0x0F);
}

TEST(SetupMorePrompt, IdlesWhileNoKeyIsThere) {
    SetupFixture f;
    // With no key queued the wait never ends by itself. The fixture stops it and reports STALLED.
    auto end = f.run([&] { setup_more_prompt(f.pc.os); });
    ASSERT_TRUE(end);
    EXPECT_EQ(platform::testing::STALLED, end->code);
    EXPECT_GT(f.pc.display.presents, 0);    // the prompt was shown before waiting
}

TEST(UpperCaseText, ChangesOnlyLetters) {
    // Only a to z change; punctuation, digits and bytes above 127 stay as they are.
    EXPECT_EQ("ABC/Z 1`$\x82", upper_case_text("aBc/z 1`$\x82"));
}

}  // namespace
}  // namespace setup
