#include "host/door32.h"

#include <gtest/gtest.h>

namespace host {
namespace {

// Every argument is text, not a number, so a case can put "x", "COM1", blanks or an empty line
// where a number belongs.
std::string door32(const char* comm, const char* node = "3", const char* alias = "Night Owl",
                   const char* emulation = "1", const char* handle = "7") {
    return std::string(comm) + "\r\n" + handle + "\r\n38400\r\nSome BBS 1.0\r\n12\r\nAnna Berg\r\n" + alias +
           "\r\n20\r\n45\r\n" + emulation + "\r\n" + node + "\r\n";
}

TEST(Door32, ReadsEveryLine) {
    Door32Info d;
    std::string error;
    ASSERT_TRUE(parse_door32(door32("2"), "door32.sys", d, error)) << error;
    EXPECT_EQ(2, d.comm_type);
    EXPECT_EQ(7, d.handle);
    EXPECT_EQ(38400, d.speed);
    EXPECT_EQ("Some BBS 1.0", d.bbs_name);
    EXPECT_EQ(12, d.user_number);
    EXPECT_EQ("Anna Berg", d.real_name);
    EXPECT_EQ("Night Owl", d.alias);
    EXPECT_EQ(20, d.security_level);
    EXPECT_EQ(45, d.minutes_left);
    EXPECT_EQ(1, d.emulation);
    EXPECT_EQ(3, d.node);

    // Bare LF lines, as some Linux BBSes write them, and no final line end.
    std::string lf = door32("0");
    // Each pass erases the CR of the first CR LF left, so the search ends once every line ends in
    // a bare LF; pop_back then drops the final LF.
    for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
    lf.pop_back();
    ASSERT_TRUE(parse_door32(lf, "door32.sys", d, error)) << error;
    EXPECT_EQ(0, d.comm_type);
    EXPECT_EQ(3, d.node);
}

// Line 2 is a telnet call's socket: -1 (none, the caller on standard input
// and output) or a descriptor. Other comm types leave it alone, whatever
// the BBS put there.
TEST(Door32, TakesTheHandleOnlyForATelnetCall) {
    const struct {
        const char* comm;
        const char* handle;
        int read;
    } cases[] = {
        {"2", "-1", -1}, {"2", " 12 ", 12}, {"1", "-1", -1}, {"1", "COM1", -1}, {"0", "", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.comm) + " " + c.handle);
        Door32Info d;
        std::string error;
        ASSERT_TRUE(parse_door32(door32(c.comm, "3", "Owl", "1", c.handle), "d", d, error)) << error;
        EXPECT_EQ(c.read, d.handle);
    }
}

TEST(Door32, NamesTheLineAtFault) {
    const struct { std::string text, error; } cases[] = {
        {"", "door32.sys:1: the file ends after 0 lines; a DOOR32.SYS has 11"},
        {"2\r\n7\r\n38400\r\n", "door32.sys:4: the file ends after 3 lines; a DOOR32.SYS has 11"},
        {door32("3"), "door32.sys:1: the comm type must be 0 (local), 1 (serial) or 2 (telnet)"},
        {door32("x"), "door32.sys:1: the comm type must be 0 (local), 1 (serial) or 2 (telnet)"},
        {door32("1", "0"), "door32.sys:11: the node must be a number from 1 to 255"},
        {door32("1", "256"), "door32.sys:11: the node must be a number from 1 to 255"},
        {door32("1", "-1"), "door32.sys:11: the node must be a number from 1 to 255"},
        {door32("1", "3", "  "), "door32.sys:7: the user's alias is empty"},
        {door32("1", "3", "Owl", "9"), "door32.sys:10: the emulation must be a number from 0 to 4"},
        {door32("2", "3", "Owl", "1", "-2"),
         "door32.sys:2: the socket handle must be a number (or -1: none)"},
        {door32("2", "3", "Owl", "1", "x"),
         "door32.sys:2: the socket handle must be a number (or -1: none)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Door32Info d;
        std::string error;
        EXPECT_FALSE(parse_door32(c.text, "door32.sys", d, error));
        EXPECT_EQ(c.error, error);
    }
}

}  // namespace
}  // namespace host
