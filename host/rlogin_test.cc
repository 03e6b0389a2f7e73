// The RLogin handshake and window messages as data: bytes in, fields,
// keys and sizes out, with hostile clients among them.
#include "host/rlogin.h"

#include <gtest/gtest.h>

namespace host {
namespace {

using namespace std::literals;
using HsState = RloginHandshake::State;

// The same bytes come whole, a byte at a time and cut in two: the result
// never depends on how the reads fell.
TEST(RloginHandshake, ReadsTheFieldsHoweverTheBytesArrive) {
    const std::string hello = "\0bbsuser\0[nbbs]Bram\0ansi-bbs/38400\0typed"s;
    for (std::size_t step : {hello.size(), std::size_t{1}, std::size_t{7}}) {
        SCOPED_TRACE(step);
        RloginHandshake h;
        for (std::size_t at = 0; at < hello.size(); at += step) h.input(hello.substr(at, step));
        ASSERT_EQ(HsState::DONE, h.state);
        EXPECT_EQ("bbsuser", h.client_user);
        EXPECT_EQ("[nbbs]Bram", h.server_user);
        EXPECT_EQ("ansi-bbs/38400", h.terminal);
        EXPECT_EQ("typed", h.rest);
    }
}

// Cut, huge, NUL-less and wrongly opened handshakes: refused with a reason
// as soon as they show it, or still waiting (the server's time limit ends
// those), never grown past the field limit.
TEST(RloginHandshake, RefusesHostileHandshakes) {
    const std::string big(RLOGIN_MAX_FIELD + 1, 'x');
    const struct {
        std::string bytes;
        HsState state;
        const char* problem;
    } cases[] = {
        {"", HsState::MORE, ""},
        {"\0bbsuser\0Bram"s, HsState::MORE, ""},                   // cut
        {"bbsuser\0Bram\0ansi\0"s, HsState::BAD, "does not begin with a NUL"},
        {"\0"s + big, HsState::BAD, "longer than 64 bytes"},
        {"\0a\0"s + big + "\0"s, HsState::BAD, "longer than 64 bytes"},
        {"\0a\0b\0"s + std::string(10000, 'y'), HsState::BAD, "longer than 64 bytes"},  // no NULs
        {"\0\0\0\0"s, HsState::DONE, ""},                          // empty fields: the name decides
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.substr(0, 20));
        RloginHandshake h;
        EXPECT_EQ(c.state, h.input(c.bytes));
        EXPECT_NE(std::string::npos, h.problem.find(c.problem));
        EXPECT_LE(h.server_user.size() + h.client_user.size() + h.terminal.size(),
                  3 * RLOGIN_MAX_FIELD);
        // Nothing more is taken once it failed.
        if (c.state == HsState::BAD) {
            EXPECT_EQ(HsState::BAD, h.input("\0x\0y\0z\0"s));
        }
    }
}

TEST(RloginCaller, TakesTheTagTheNameTheTerminalAndItsSpeed) {
    const struct {
        const char* server_user;
        const char* terminal;
        const char* tag;
        const char* alias;
        const char* type;
        std::int32_t speed;
        const char* problem;
    } cases[] = {
        {"Bram", "ansi/38400", "rlogin", "Bram", "ansi", 38400, ""},
        {"[nbbs]Bram", "xterm-256color/115200", "nbbs", "Bram", "xterm-256color", 115200, ""},
        {"[a-b_1]Zo Ann", "", "a-b_1", "Zo Ann", "", 0, ""},
        {"Bram", "ansi", "rlogin", "Bram", "ansi", 0, ""},
        {"Bram", "ansi/fast", "rlogin", "Bram", "ansi", 0, ""},
        {"Bram", "ansi/99999999999", "rlogin", "Bram", "ansi", 0, ""},
        {"Bram", "an\x1bsi/2400", "rlogin", "Bram", "", 2400, ""},   // not a word: no type
        {"[nbbs Bram", "ansi", "", "", "", 0, "']' is missing"},
        {"[]Bram", "ansi", "", "", "", 0, "the tag"},
        {"[n.bbs]Bram", "ansi", "", "", "", 0, "the tag"},
        {"[nbbs]", "ansi", "", "", "", 0, "the name"},
        {"", "ansi", "", "", "", 0, "the name"},
        {"[nbbs]Br\x1b[2Jam", "ansi", "", "", "", 0, "the name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.server_user);
        RloginHandshake h;
        h.server_user = c.server_user;
        h.terminal = c.terminal;
        RloginCaller who;
        const std::string problem = rlogin_caller(h, who);
        if (*c.problem) {
            EXPECT_NE(std::string::npos, problem.find(c.problem)) << problem;
            continue;
        }
        EXPECT_EQ("", problem);
        EXPECT_EQ(c.tag, who.tag);
        EXPECT_EQ(c.alias, who.alias);
        EXPECT_EQ(c.type, who.terminal_type);
        EXPECT_EQ(c.speed, who.speed);
    }
}

TEST(RloginKeys, TakesWindowMessagesOutWhereverTheReadsCutThem) {
    const std::string win = "\xff\xffss\0\x19\0\x50\0\0\0\0"s;     // 25 rows, 80 columns
    const std::string wire = "ab" + win + "c\xff" "d" + "\xff\xffss\0\x18\0\x84\0\0\0\0"s + "e";
    for (std::size_t step : {wire.size(), std::size_t{1}, std::size_t{3}, std::size_t{13}}) {
        SCOPED_TRACE(step);
        RloginKeys k;
        std::string keys;
        int first_cols = -1;
        for (std::size_t at = 0; at < wire.size(); at += step) {
            keys += k.input(wire.substr(at, step));
            if (first_cols < 0 && k.cols) first_cols = k.cols;
        }
        EXPECT_EQ("abc\xff" "de", keys);
        if (step < wire.size()) {
            EXPECT_EQ(80, first_cols);          // seen before the second message came
        }
        EXPECT_EQ(132, k.cols);
        EXPECT_EQ(24, k.rows);
    }
}

// A lone FF waits for the byte that tells what it is; FF FF that is not
// the mark goes on as two keys.
TEST(RloginKeys, HoldsOnlyWhatMayStillBeAMessage) {
    RloginKeys k;
    EXPECT_EQ("a", k.input("a\xff"));
    EXPECT_EQ("\xff" "b", k.input("b"));
    EXPECT_EQ("", k.input("\xff\xff"));
    EXPECT_EQ("\xff\xff" "x", k.input("x"));
    EXPECT_EQ(0, k.cols);
}

}  // namespace
}  // namespace host
