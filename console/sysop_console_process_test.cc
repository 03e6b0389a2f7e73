// The door's console over the real sysop endpoint: what the kernel reports
// of a sysop's console that goes away reaches the door as its sysop
// leaving.
#include <gtest/gtest.h>
#include <poll.h>

#include <string>

#include "console/console.h"
#include "console/sysop_console.h"
#include "console/testing/console_fixture.h"
#include "platform/keyboard.h"
#include "platform/linux_sysop.h"
#include "platform/testing/temp_dir.h"

namespace console {
namespace {

// Polls and pumps the endpoint until `done` holds or about 5 s pass.
template <typename Done>
bool pump_until(platform::LinuxSysopEndpoint& ep, Done done) {
    for (int i = 0; i < 500; ++i) {
        if (done()) return true;
        struct pollfd fds[platform::LinuxSysopEndpoint::MAX_FDS];
        const int n = ep.poll_fds(fds);
        ::poll(fds, static_cast<nfds_t>(n), 10);
        ep.pump(fds, n);
    }
    return false;
}

// A sysop's console that is killed in the middle of a chat on a remote
// call (its connection closes without a word) ends the chat, as one that
// detaches does.
TEST(SysopConsoleProcess, AConsoleThatGoesAwayEndsItsChat) {
    platform::testing::TempDir dir("glombery-console");
    const std::string path = dir.slash() + "node-1";
    std::string problem;
    platform::LinuxSysopEndpoint ep;
    ASSERT_TRUE(ep.open(path, problem)) << problem;
    testing::ConsoleFixture f;
    f.os.sysop = &ep;

    platform::LinuxSysopClient sysop;
    ASSERT_TRUE(sysop.connect(path, problem)) << problem;
    ASSERT_TRUE(sysop.send(platform::sysop_frame(platform::SysopType::HELLO,
                                                 std::string(1, static_cast<char>(platform::SysopPurpose::ATTACH)))));
    ASSERT_TRUE(pump_until(ep, [&] {
        serve_sysop(f.con);
        return sysop_watching(f.con);
    }));
    ASSERT_TRUE(sysop.send(platform::sysop_frame(platform::SysopType::KEYS, std::string("\0\x3c" "hi", 4))));
    ASSERT_TRUE(pump_until(ep, [&] { return !ep.arrived.empty(); }));
    serve_sysop(f.con);

    bool chatting = false;
    f.later([&] {
        chatting = f.con.door.in_chat;
        sysop.close();
        pump_until(ep, [&] { return !ep.arrived.empty(); });
    });
    EXPECT_EQ(3, read_key(f.con));
    EXPECT_TRUE(chatting);
    EXPECT_FALSE(f.con.door.in_chat);
    EXPECT_FALSE(sysop_watching(f.con));
    EXPECT_NE(std::string::npos, f.sent().find("hi\x1b"));
}

}  // namespace
}  // namespace console
