#include "host/translate.h"

#include <gtest/gtest.h>

#include <random>

#include "host/telnet.h"
#include "platform/linux_terminal.h"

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

// The translation a byte at a time, as plainly as it can be written: the
// model the translator's runs must agree with.
struct ModelTranslator {
    bool utf8 = false;
    bool colours_set = false;
    int state = 0;                      // 0 text, 1 after ESC, 2 in a control sequence
    std::string params;

    static std::string defaults_after(const std::string& params) {
        bool fg = false, bg = false;
        std::string p;
        for (std::size_t i = 0; i <= params.size(); ++i) {
            if (i < params.size() && params[i] != ';') {
                p += params[i];
                continue;
            }
            if (p.empty() || p == "0" || p == "00") fg = bg = true;
            else if (p == "39") fg = true;
            else if (p == "49") bg = true;
            else if (p.size() == 2 && p[0] == '3' && p[1] >= '0' && p[1] <= '7') fg = false;
            else if (p.size() == 2 && p[0] == '4' && p[1] >= '0' && p[1] <= '7') bg = false;
            p.clear();
        }
        return fg && bg ? "\x1b[37;40m" : fg ? "\x1b[37m" : bg ? "\x1b[40m" : "";
    }
    std::string text(unsigned char b) const {
        return utf8 && b >= 0x80 ? std::string(platform::cp437_utf8(b)) : std::string(1, static_cast<char>(b));
    }
    std::string feed(const std::string& in) {
        std::string out = utf8 && !colours_set ? "\x1b[0;37;40m" : "";
        colours_set = true;
        for (const char ch : in) {
            const auto b = static_cast<unsigned char>(ch);
            if (state == 0) {
                if (ch == '\x1b') state = 1;
                out += ch == '\x1b' ? std::string(1, ch) : text(b);
            } else if (state == 1) {
                out += ch;
                if (ch == '[') params.clear();
                state = ch == '[' ? 2 : ch == '\x1b' ? 1 : 0;
            } else if (b >= 0x40 && b <= 0x7E) {
                out += ch;
                if (utf8 && ch == 'J' && params == "2") out += "\x1b[H";
                if (utf8 && ch == 'm') out += defaults_after(params);
                state = 0;
            } else if (b >= 0x20 && b < 0x40 && params.size() < 16) {
                out += ch;
                params += ch;
            } else if (b < 0x20) {
                out += ch;
                state = ch == '\x1b' ? 1 : ch == '\x18' || ch == '\x1a' ? 0 : 2;
            } else {
                state = 0;
                out += text(b);
            }
        }
        return out;
    }
};

// The door's bytes of every kind, cut anywhere, come out as the model
// translates them; on telnet's wire, in the same pass, with each 255
// doubled exactly as escaping the translation afterwards would.
TEST(Translator, RunsAgreeWithTheTranslationAByteAtATime) {
    const std::string alphabet = std::string("\x1b\x1b\x1b[[[[;;0123456789mmJJHf\x18\x1a\r\nab ") +
                                 "\x7f\x80\xb0\xdb\xfe\xff\xff\x01";
    std::mt19937 rng(4711);
    for (int round = 0; round < 3000; ++round) {
        std::string in;
        const std::size_t len = rng() % 48;
        for (std::size_t i = 0; i < len; ++i) in += alphabet[rng() % alphabet.size()];
        // Sequences about as long as the room for their parameters.
        if (round % 7 == 0) in = "\x1b[" + std::string(14 + rng() % 5, ';') + "mx\xff";
        for (const Charset cs : {Charset::CP437, Charset::UTF8}) {
            const std::size_t cut = len == 0 ? 0 : rng() % (in.size() + 1);
            SCOPED_TRACE(::testing::PrintToString(in) + " cut at " + std::to_string(cut));
            ModelTranslator model;
            model.utf8 = cs == Charset::UTF8;
            std::string want = model.feed(in.substr(0, cut));
            want += model.feed(in.substr(cut));
            Translator plain, wire;
            plain.charset = wire.charset = cs;
            std::string got = plain.feed(in.substr(0, cut));
            got += plain.feed(in.substr(cut));
            EXPECT_EQ(want, got);
            std::string doubled = "head:";
            wire.feed_into(in.substr(0, cut), doubled, true);
            wire.feed_into(in.substr(cut), doubled, true);
            EXPECT_EQ("head:" + telnet_escape(want), doubled);
            EXPECT_EQ(plain.close_sequence(), wire.close_sequence());
        }
    }
}

}  // namespace
}  // namespace host
