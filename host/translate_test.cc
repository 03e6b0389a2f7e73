#include "host/translate.h"

#include <gtest/gtest.h>

namespace host {
namespace {

// What a UTF-8 caller's terminal is told before the door's first byte.
const std::string PC_COLOURS = "\x1b[0;37;40m";

TEST(Charset, AnsiBbsTerminalsKeepCodePage437) {
    const struct { const char* type; Charset want; } cases[] = {
        {"ANSI", Charset::CP437},     {"ansi-bbs", Charset::CP437}, {"PCANSI", Charset::CP437},
        {"SyncTERM", Charset::CP437}, {"ansi-256color", Charset::CP437},
        {"xterm-256color", Charset::UTF8}, {"XTERM", Charset::UTF8}, {"tmux-256color", Charset::UTF8},
        {"linux", Charset::UTF8},     {"vt100", Charset::UTF8},     {"", Charset::UTF8},
        {"ansible", Charset::UTF8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(c.want, charset_for_terminal(c.type));
    }
    EXPECT_EQ(Charset::UTF8, charset_for_emulation(0));
    for (int e = 1; e <= 4; ++e) EXPECT_EQ(Charset::CP437, charset_for_emulation(e));
}

TEST(Translator, Utf8CallersGetGlyphsAndAHomedClear) {
    const struct { std::string in, out; } cases[] = {
        {"plain text\r\n", "plain text\r\n"},
        {"\xDB\xB0\xB1\xB2", "\u2588\u2591\u2592\u2593"},          // blocks and shades
        {"\xC9\xCD\xBB", "\u2554\u2550\u2557"},                      // a frame
        {"\x1b[2J", "\x1b[2J\x1b[H"},                                // home after a clear
        {"\x1b[1;33m\xFE\x1b[0m", "\x1b[1;33m\u25A0\x1b[0m\x1b[37;40m"},
        {"\x1b[12;5f\x1b[K", "\x1b[12;5f\x1b[K"},
        {"\x1b[J\x1b[1J", "\x1b[J\x1b[1J"},                          // other clears: no home
        {"\x1b[2;J", "\x1b[2;J"},
        {"\x1b\x1b[2J", "\x1b\x1b[2J\x1b[H"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        for (std::size_t cut = 0; cut <= c.in.size(); ++cut) {
            Translator t;
            t.charset = Charset::UTF8;
            std::string got = t.feed(c.in.substr(0, cut));
            got += t.feed(c.in.substr(cut));
            EXPECT_EQ(PC_COLOURS + c.out, got) << "cut at " << cut;
        }
    }
}

// The door's "default" colours are the PC's, light grey on black; a UTF-8
// terminal is told them outright wherever a sequence would leave its own
// (dark on white on a light theme) in effect.
TEST(Translator, Utf8CallersGetThePcsDefaultColoursOutright) {
    const struct { std::string in, out; } cases[] = {
        {"\x1b[m", "\x1b[m\x1b[37;40m"},
        {"\x1b[0;1;31m", "\x1b[0;1;31m\x1b[40m"},               // red stays red
        {"\x1b[0;44m", "\x1b[0;44m\x1b[37m"},
        {"\x1b[0;33;41m", "\x1b[0;33;41m"},                      // both given
        {"\x1b[39m", "\x1b[39m\x1b[37m"},
        {"\x1b[1;49m", "\x1b[1;49m\x1b[40m"},
        {"\x1b[5m", "\x1b[5m"},
        {"\x1b[0K", "\x1b[0K"},                                  // not a colour
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        for (std::size_t cut = 0; cut <= c.in.size(); ++cut) {
            Translator t;
            t.charset = Charset::UTF8;
            std::string got = t.feed(c.in.substr(0, cut));
            got += t.feed(c.in.substr(cut));
            EXPECT_EQ(PC_COLOURS + c.out, got) << "cut at " << cut;
        }
    }
}

TEST(Translator, AnsiBbsCallersGetTheDoorsBytes) {
    Translator t;
    const std::string bytes = "\x1b[2J\xDB\xB0\x1b[1;33mX\xFF";
    EXPECT_EQ(bytes, t.feed(bytes));
}

// Keys the other way: a UTF-8 caller's letters reach the door as the code
// page 437 bytes the door echoes and stores, not as two or three strange
// ones each.
TEST(Translator, Utf8CallersLettersReachTheDoorInCodePage437) {
    const struct { std::string in, out; } cases[] = {
        {"plain\r", "plain\r"},
        {"\xC3\xB6l", "\x94l"},                                    // o-umlaut
        {"\xC3\x84\xC3\x9F\xC3\xA9", "\x8E\xE1\x82"},             // A-umlaut, sharp s, e-acute
        {"\xE2\x82\xAC!", "?!"},                                   // the euro: none in 437
        {"\xE2\x98\xBA", "?"},                                     // a glyph of a control
        {"\xF0\x9F\x98\x80x", "?x"},                               // four bytes
        {"\xB6\xC3" "a", "??a"},                                   // broken letters
        {"\x1b[A\x03", "\x1b[A\x03"},                               // keys as they are
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        for (std::size_t cut = 0; cut <= c.in.size(); ++cut) {
            Translator t;
            t.charset = Charset::UTF8;
            std::string got = t.keys(c.in.substr(0, cut));
            got += t.keys(c.in.substr(cut));
            EXPECT_EQ(c.out, got) << "cut at " << cut;
        }
        Translator cp437;
        EXPECT_EQ(c.in, cp437.keys(c.in));
    }
}

}  // namespace
}  // namespace host
