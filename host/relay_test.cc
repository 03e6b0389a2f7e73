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
        {Charset::UTF8, "\x1b[0m\xDB", "\x1b[0m\u2588"},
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
        EXPECT_EQ(c.sent + "The BBS is closing now.\r\nGoodbye.\r\n", r.to_caller);
    }
}

}  // namespace
}  // namespace host
