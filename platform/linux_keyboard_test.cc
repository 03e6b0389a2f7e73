#include "platform/linux_keyboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/testing/fake_clock.h"

namespace platform {
namespace {

using Keys = std::vector<std::uint8_t>;

Keys ext(std::uint8_t scan) { return {0, scan}; }

Keys take(KeyParser& p) {
    Keys out(p.keys.begin(), p.keys.end());
    p.keys.clear();
    return out;
}

// The keys of `in` fed in one piece, then resolved after the ESC timeout.
Keys parse(const std::string& in) {
    KeyParser p;
    p.feed(in, 1000);
    p.expire(1000 + KeyParser::ESC_TIMEOUT_MS);
    return take(p);
}

// The same, fed in two pieces split at `at`, arriving together.
Keys parse_split(const std::string& in, std::size_t at) {
    KeyParser p;
    p.feed(in.substr(0, at), 1000);
    p.feed(in.substr(at), 1000);
    p.expire(1000 + KeyParser::ESC_TIMEOUT_MS);
    return take(p);
}

Keys cat(std::initializer_list<Keys> parts) {
    Keys out;
    for (const Keys& k : parts) out.insert(out.end(), k.begin(), k.end());
    return out;
}

TEST(KeyParser, MapsTerminalSequencesToPcKeys) {
    const struct { std::string in; Keys keys; } cases[] = {
        // xterm, VT220, rxvt, tmux/screen function keys
        {"\x1bOP", ext(SCAN_F1)}, {"\x1bOQ", ext(SCAN_F2)},
        {"\x1bOR", ext(SCAN_F3)}, {"\x1bOS", ext(SCAN_F4)},
        {"\x1b[11~", ext(SCAN_F1)}, {"\x1b[12~", ext(SCAN_F2)},
        {"\x1b[13~", ext(SCAN_F3)}, {"\x1b[14~", ext(SCAN_F4)},
        {"\x1b[15~", ext(SCAN_F5)}, {"\x1b[17~", ext(SCAN_F6)},
        {"\x1b[18~", ext(SCAN_F7)}, {"\x1b[19~", ext(SCAN_F8)},
        {"\x1b[20~", ext(SCAN_F9)}, {"\x1b[21~", ext(SCAN_F10)},
        // the Linux console's F1-F5
        {"\x1b[[A", ext(SCAN_F1)}, {"\x1b[[B", ext(SCAN_F2)}, {"\x1b[[E", ext(SCAN_F5)},
        // cursor and editing keys, CSI and SS3 forms
        {"\x1b[A", ext(SCAN_UP)}, {"\x1b[B", ext(SCAN_DOWN)},
        {"\x1b[C", ext(SCAN_RIGHT)}, {"\x1b[D", ext(SCAN_LEFT)},
        {"\x1bOA", ext(SCAN_UP)}, {"\x1bOD", ext(SCAN_LEFT)},
        {"\x1b[H", ext(SCAN_HOME)}, {"\x1b[F", ext(SCAN_END)},
        {"\x1bOH", ext(SCAN_HOME)}, {"\x1bOF", ext(SCAN_END)},
        {"\x1b[1~", ext(SCAN_HOME)}, {"\x1b[4~", ext(SCAN_END)},
        {"\x1b[7~", ext(SCAN_HOME)}, {"\x1b[8~", ext(SCAN_END)},
        {"\x1b[2~", ext(SCAN_INS)}, {"\x1b[3~", ext(SCAN_DEL)},
        {"\x1b[5~", ext(SCAN_PGUP)}, {"\x1b[6~", ext(SCAN_PGDN)},
        // modifiers are tolerated
        {"\x1b[1;5P", ext(SCAN_F1)}, {"\x1b[1;2A", ext(SCAN_UP)},
        {"\x1b[3;5~", ext(SCAN_DEL)}, {"\x1b[15;2~", ext(SCAN_F5)},
        // unknown sequences are dropped whole
        {"\x1b[99~a", {'a'}}, {"\x1b[Z", {}}, {"\x1b[?1;2c", {}}, {"\x1bOx", {}},
        {"\x1b[[Z", {}},
        // plain keys
        {"Hi!", {'H', 'i', '!'}}, {"\r", {13}}, {"\n", {13}}, {"\r\n", {13}},
        {"\n\n", {13, 13}}, {"\x7f", {8}}, {"\b", {8}}, {"\x03", {3}},
        // ESC alone, and ESC followed by something that is no sequence
        {"\x1b", {27}}, {"\x1bx", {27, 'x'}}, {"\x1b\x1b", {27, 27}},
        {"\x1b\x1b[A", cat({{27}, ext(SCAN_UP)})}, {"\x1b\r", {27, 13}},
        // what is not ended within the time: ESC [ as typed
        {"\x1b[", {27, '['}}, {"\x1bO", {27, 'O'}},
        // UTF-8 from the terminal as code page 437
        {"\xc3\xa9", {0x82}}, {"\xe2\x96\x91", {0xB0}}, {"\xe2\x82\xac", {}},
        {"a\x1b[Ab", cat({{'a'}, ext(SCAN_UP), {'b'}})},
        {"\x1b[A\x1b[B", cat({ext(SCAN_UP), ext(SCAN_DOWN)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.in));
        EXPECT_EQ(c.keys, parse(c.in));
        for (std::size_t at = 1; at < c.in.size(); ++at) {
            SCOPED_TRACE(at);
            EXPECT_EQ(c.keys, parse_split(c.in, at));
        }
    }
}

TEST(KeyParser, LoneEscWaitsForItsTimeThenComes) {
    KeyParser p;
    p.feed("\x1b", 1000);
    EXPECT_TRUE(p.keys.empty());
    EXPECT_EQ(KeyParser::ESC_TIMEOUT_MS, p.ms_until_expiry(1000));
    p.expire(1049);
    EXPECT_TRUE(p.keys.empty());
    EXPECT_EQ(1, p.ms_until_expiry(1049));
    p.expire(1050);
    EXPECT_EQ(Keys{27}, take(p));
    EXPECT_EQ(-1, p.ms_until_expiry(1050));
}

TEST(KeyParser, KeyAfterTheTimeFollowsTheLoneEsc) {
    KeyParser p;
    p.feed("\x1b", 1000);
    p.feed("[A", 1100);   // too late to belong to the ESC
    EXPECT_EQ((Keys{27, '[', 'A'}), take(p));
    p.feed("\x1b", 2000);
    p.feed("\x1b[A", 2100);
    EXPECT_EQ(cat({{27}, ext(SCAN_UP)}), take(p));
}

TEST(KeyParser, OverlongSequenceIsDroppedToItsEnd) {
    EXPECT_EQ(Keys{'x'}, parse("\x1b[" + std::string(40, '1') + "~x"));
}

// The keyboard over a pipe: bytes come in only when pumped.
TEST(LinuxKeyboard, BringsInBytesOnlyWhenPumped) {
    int fds[2];
    ASSERT_EQ(0, ::pipe(fds));
    testing::FakeClock clock;
    {
        LinuxKeyboard kb(fds[0], clock);
        kb.start();   // a pipe is no terminal: no raw mode, still read
        ASSERT_EQ(3, ::write(fds[1], "\x1bOP", 3));
        EXPECT_FALSE(kb.key_pressed());
        kb.pump(POLLIN);
        ASSERT_TRUE(kb.key_pressed());
        EXPECT_EQ(0, kb.read_key());
        EXPECT_EQ(SCAN_F1, kb.read_key());
        EXPECT_FALSE(kb.key_pressed());

        ASSERT_EQ(1, ::write(fds[1], "\x1b", 1));
        kb.pump(POLLIN);
        EXPECT_FALSE(kb.key_pressed());
        EXPECT_EQ(KeyParser::ESC_TIMEOUT_MS, kb.wait_limit_ms());
        clock.advance(KeyParser::ESC_TIMEOUT_MS);
        kb.pump(0);
        EXPECT_EQ(27, kb.read_key());
        EXPECT_EQ(-1, kb.wait_limit_ms());

        ::close(fds[1]);
        EXPECT_TRUE(kb.watching());
        kb.pump(POLLHUP);
        EXPECT_TRUE(kb.ended);
        EXPECT_FALSE(kb.watching());
    }
    ::close(fds[0]);
}

}  // namespace
}  // namespace platform
