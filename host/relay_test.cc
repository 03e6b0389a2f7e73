// The relay's bookkeeping that needs no descriptors: what the caller is
// sent when the host speaks after the door.
#include "host/relay.h"

#include <gtest/gtest.h>

namespace host {
namespace {

// The host's own words after the door's bytes (the BBS closing, the
// farewell). A control sequence the door left open, such as its RIP
// query ESC [ ! that waits for a final byte, is cancelled first, or the
// caller's terminal takes the host's first letter for that byte.
TEST(Relay, TheHostsWordsAfterTheDoorsShowWhole) {
    const struct { Charset charset; std::string door, sent; } cases[] = {
        {Charset::UTF8, "\r\n\x1b[!", "\r\n\x1b[!\x18"},
        {Charset::CP437, "\r\n\x1b[!", "\r\n\x1b[!\x18"},
        {Charset::UTF8, "\x1b[!\r\n", "\x1b[!\r\n\x18"},     // a line end leaves it open
        {Charset::CP437, "\xDB\x1b", "\xDB\x1b\x18"},
        {Charset::UTF8, "\x1b[1;3", "\x1b[1;3\x18"},
        {Charset::UTF8, "\x1b[0m\xDB", "\x1b[0m\x1b[37;40m\u2588"},
        {Charset::CP437, "\x1b[0m\xDB", "\x1b[0m\xDB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.door);
        Relay r;
        r.owns_caller = false;
        r.caller_in = r.caller_out = 0;
        r.translator.charset = c.charset;
        r.to_caller = r.translator.feed(c.door);
        relay_say(r, "The BBS is closing now.\r\n");
        relay_say(r, "Goodbye.\r\n");
        EXPECT_EQ((c.charset == Charset::UTF8 ? "\x1b[0;37;40m" : "") + c.sent + "The BBS is closing now.\r\nGoodbye.\r\n", r.to_caller);
    }
}

// Once the door has spoken, the host's words come in the terminal's own
// colours, not the door's last ones, which would otherwise stay on the
// caller's terminal after the call (its shell in green); before the door,
// the login's words go as they are.
TEST(Relay, TheHostsWordsAfterTheDoorResetItsColours) {
    for (const bool spoke : {false, true}) {
        SCOPED_TRACE(spoke);
        Relay r;
        r.owns_caller = false;
        r.caller_in = r.caller_out = 0;
        r.door_spoke = spoke;
        r.to_caller = r.translator.feed("\x1b[0;32mReturning...\r\n");
        relay_say(r, "Goodbye!\r\n");
        EXPECT_EQ(std::string("\x1b[0;32mReturning...\r\n") + (spoke ? "\x1b[0m" : "") +
                      "Goodbye!\r\n",
                  r.to_caller);
    }
}

// The caller's keys are read only while there is room for them and for
// what they may bring back: a caller who types without reading (Enter
// after Enter at the login, each answered with a prompt) stops being read
// once the answers fill the buffer, instead of growing it without end.
TEST(Relay, KeysAreReadOnlyWhileTheirBuffersAndTheAnswersHaveRoom) {
    const RelayLimits lim{.buffer_bytes = 100};
    const struct { std::size_t to_caller, from_caller, to_door; bool read; } cases[] = {
        {0, 0, 0, true},
        {99, 99, 99, true},
        {100, 0, 0, false},
        {0, 100, 0, false},
        {0, 0, 100, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.to_caller << " " << c.from_caller << " " << c.to_door);
        Relay r;
        r.owns_caller = false;
        r.caller_in = r.caller_out = 7;
        r.to_caller = std::string(c.to_caller, 'x');
        r.from_caller.assign(c.from_caller, '\r');
        r.to_door.assign(c.to_door, 'k');
        platform::PollItem items[3];
        relay_want(r, lim, items);
        EXPECT_EQ(c.read, items[0].fd == 7 && items[0].want_read);
    }
}

}  // namespace
}  // namespace host

namespace host {
namespace {

// A caller who takes a little at a time gets every byte once, in order,
// however the taking and the adding interleave.
TEST(OutQueue, ASlowReaderGetsEveryByteInOrder) {
    for (const std::size_t take : {1u, 3u, 7u, 64u}) {
        SCOPED_TRACE(take);
        OutQueue q;
        std::string sent, got;
        for (int i = 0; i < 500; ++i) {
            const std::string piece = std::to_string(i) + ",";
            q += piece;
            sent += piece;
            const std::size_t n = std::min(take, q.size());
            got += q.view().substr(0, n);
            q.consume(n);
        }
        got += q.view();
        q.consume(q.size());
        EXPECT_EQ(sent, got);
        EXPECT_TRUE(q.empty());
    }
}

}  // namespace
}  // namespace host
