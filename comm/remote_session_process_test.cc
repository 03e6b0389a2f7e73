// The door program itself, for a remote caller on standard input and
// output, over each of the three drivers (and XFOSSIL): the RIP query
// first, the answer recorded in the drop file written back, a caller who
// hangs up, and nothing but the caller's bytes on standard output.
#include <gtest/gtest.h>

#include "comm/testing/remote_door.h"

namespace comm {
namespace {

using testing::RemoteDoor;
using testing::RemoteRun;

const struct Driver {
    const char* name;
    const char* node_file;
} DRIVERS[] = {
    {"FOSSIL", "FOSSIL\r\n"},
    {"XFOSSIL", "XFOSSIL\r\n"},
    {"DIGI", "DIGI\r\n"},
    {"internal", "STATUS ON\r\n"},
};

const std::string RIP_START = "\x1b[0;30m\r\n\x1b[!";
const std::string RIP_ANSWER = "RIPSCRIP015400";

// Local-only texts of the start-up: they must never reach the caller.
void expect_only_caller_bytes(const RemoteRun& run) {
    for (const char* local : {"Checking for RIP", "Rip Detected", "No Multiplexer Detected",
                              "Linux line FOSSIL", "DIGILINE"})
        EXPECT_EQ(std::string::npos, run.received.find(local)) << local;
}

std::string drop_line(const std::string& drop, int n) {
    std::size_t at = 0;
    for (int i = 1; i < n; ++i) at = drop.find("\r\n", at) + 2;
    return drop.substr(at, drop.find("\r\n", at) - at);
}

TEST(RemoteSession, RipAnswerIsWrittenBackWhenTheCallerLeaves) {
    ASSERT_TRUE(std::filesystem::exists(testing::built_glombery())) << "build the glombery target first";
    for (const Driver& drv : DRIVERS) {
        SCOPED_TRACE(drv.name);
        RemoteDoor door(drv.node_file);
        std::size_t seen = 0;
        RemoteRun run = door.run([&](RemoteRun& r) {
            if (r.step == 0 && r.received.find("\x1b[!") != std::string::npos) {
                r.type(RIP_ANSWER);
                r.step = 1;
                seen = r.received.size();
            } else if (r.step == 1 && r.received.size() > seen) {
                // Every prompt from here on takes Q: more, the signpost's quit.
                seen = r.received.size();
                r.type("Q");
            }
        });
        ASSERT_TRUE(run.ended) << run.received;
        EXPECT_TRUE(WIFEXITED(run.status));
        EXPECT_EQ(0, WEXITSTATUS(run.status));
        EXPECT_EQ(RIP_START, run.received.substr(0, RIP_START.size()));
        EXPECT_EQ("5", drop_line(door.drop_now(), 2)) << door.drop_now();
        expect_only_caller_bytes(run);
    }
}

TEST(RemoteSession, ClosedInputEndsTheDoorAtOnceWritingNothingBack) {
    ASSERT_TRUE(std::filesystem::exists(testing::built_glombery())) << "build the glombery target first";
    for (const Driver& drv : DRIVERS) {
        SCOPED_TRACE(drv.name);
        RemoteDoor door(drv.node_file);
        RemoteRun run = door.run([&](RemoteRun& r) {
            if (r.step == 0 && r.received.find("\x1b[!") != std::string::npos) {
                r.type(RIP_ANSWER);
                r.step = 1;
            } else if (r.step == 1 && r.received.find("MoRE") != std::string::npos) {
                r.close_input();         // the caller hangs up at the first prompt
                r.step = 2;
            }
        });
        ASSERT_TRUE(run.ended) << run.received;
        ASSERT_TRUE(run.stdin_closed) << run.received;
        EXPECT_LT(run.seconds_after_close, 1.0);
        EXPECT_TRUE(WIFEXITED(run.status));
        EXPECT_EQ(0, WEXITSTATUS(run.status));
        EXPECT_EQ(door.drop, door.drop_now());
        EXPECT_EQ(RIP_START, run.received.substr(0, RIP_START.size()));
        expect_only_caller_bytes(run);
    }
}

}  // namespace
}  // namespace comm
