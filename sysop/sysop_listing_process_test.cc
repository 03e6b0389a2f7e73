// glombery-sysop's listing against doors that say hostile things: each
// answer's text reaches the sysop's terminal as glyphs, never as the bytes
// that would drive it.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <sstream>
#include <thread>

#include "platform/linux_sysop.h"
#include "platform/testing/temp_dir.h"
#include "sysop/sysop.h"

namespace sysop {
namespace {

using platform::LinuxSysopEndpoint;
using platform::SysopType;

// Answers every question of the listing on one endpoint: `answer` frames it.
void answer_all(LinuxSysopEndpoint& ep, const std::string& answer) {
    struct pollfd fds[LinuxSysopEndpoint::MAX_FDS];
    // poll_fds fills at most MAX_FDS entries and returns how many it used; the short 10 ms poll
    // lets the door loop notice `done` soon after the listing returns.
    const int n = ep.poll_fds(fds);
    ::poll(fds, static_cast<nfds_t>(n), 10);
    ep.pump(fds, n);
    platform::SysopIncoming in;
    // Each console that connects gets the framed answer and is dropped at once; an entry marked
    // gone is a peer that already left, so nothing is sent to it.
    while (ep.take(in)) {
        if (in.gone) continue;
        ep.send(in.peer, answer);
        ep.drop(in.peer);
    }
}

TEST(ListNodes, ShowsWhatADoorSaysAsGlyphsNeverRaw) {
    platform::testing::TempDir module("glombery-module");
    std::string problem;
    const std::string dir = platform::sysop_socket_dir(::geteuid());
    ASSERT_TRUE(platform::sysop_private_dir(dir, problem)) << problem;
    LinuxSysopEndpoint named, ending;
    ASSERT_TRUE(named.open(dir + "/" + platform::sysop_socket_name(module.slash(), 1), problem)) << problem;
    ASSERT_TRUE(ending.open(dir + "/" + platform::sysop_socket_name(module.slash(), 2), problem)) << problem;
    platform::SysopStatus s;
    s.node = 1;
    s.minutes_left = 9;
    // The caller's name mixes a title-setting escape, BEL, a screen clear and the single C1 byte
    // 0x9b, each of which would act on a terminal if passed through raw.
    s.caller = "\x1b]0;owned\x07\x1b[2J\x9b" "31m";
    const std::string status = platform::sysop_frame(SysopType::STATUS, platform::encode_status(s));
    const std::string bye = platform::sysop_frame(
        SysopType::BYE, platform::encode_bye(platform::SysopBye::ENDED, "bye\x1b[31m\x1b]52;c;cm0gLXJmIH4=\x07"));

    std::atomic<bool> done{false};
    // Both doors answer from this thread while list_nodes connects from the main one; `done` stops
    // the loop and the join comes before the output is checked.
    std::thread doors([&] {
        while (!done) {
            answer_all(named, status);
            answer_all(ending, bye);
        }
    });
    std::ostringstream out, err;
    const int status_code = list_nodes(module.slash(), out, err);
    done = true;
    doors.join();

    EXPECT_EQ(EXIT_OK, status_code);
    const std::string shown_text = out.str();
    for (char raw : {'\x1b', '\x07', '\x9b'}) EXPECT_EQ(std::string::npos, shown_text.find(raw)) << shown_text;
    // Node 1's row: each control byte became "?", and 0x9b became its PC glyph as two UTF-8 bytes.
    EXPECT_NE(std::string::npos, shown_text.find("   1  ?]0;owned??[2J\xc2\xa2" "31m")) << shown_text;
    // A door that sent BYE is listed with its text in parentheses, filtered the same way.
    EXPECT_NE(std::string::npos, shown_text.find("   2  (bye?[31m?]52;c;cm0gLXJmIH4=?)")) << shown_text;
}

}  // namespace
}  // namespace sysop
