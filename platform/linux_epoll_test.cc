#include "platform/linux_epoll.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/linux_socket.h"

namespace platform {
namespace {

struct Pair {
    int a = -1, b = -1;
    Pair() {
        int fds[2];
        if (stream_pair(fds)) a = fds[0], b = fds[1];
    }
    ~Pair() {
        if (a >= 0) ::close(a);
        if (b >= 0) ::close(b);
    }
};

// What one wait finds of fd: {in, out, hang-up}; all false when not found.
std::vector<bool> found(Epoll& e, int fd, std::uint64_t* tag = nullptr) {
    std::vector<Ready> ready;
    e.wait(ready, 0);
    for (const Ready& r : ready)
        if (r.fd == fd) {
            if (tag) *tag = r.tag;
            return {r.in, r.out, r.hangup};
        }
    return {false, false, false};
}

TEST(Epoll, ReportsWhatIsWantedUnderItsTagAndFollowsAChangedWish) {
    Epoll e;
    ASSERT_TRUE(e.ok());
    Pair p;
    e.want(p.a, true, false, 7);
    EXPECT_EQ((std::vector<bool>{false, false, false}), found(e, p.a));   // nothing to read yet
    ASSERT_EQ(1, io_write(p.b, "k"));
    std::uint64_t tag = 0;
    EXPECT_EQ((std::vector<bool>{true, false, false}), found(e, p.a, &tag));
    EXPECT_EQ(7u, tag);
    e.want(p.a, true, true, 9);                 // now writing too, for another owner
    EXPECT_EQ((std::vector<bool>{true, true, false}), found(e, p.a, &tag));
    EXPECT_EQ(9u, tag);
    e.want(p.a, false, false, 9);               // nothing wanted: only its end is heard
    EXPECT_EQ((std::vector<bool>{false, false, false}), found(e, p.a));
    ::close(p.b);
    p.b = -1;
    EXPECT_EQ((std::vector<bool>{false, false, true}), found(e, p.a));
}

// A descriptor forgotten before it is closed leaves nothing behind: a new
// one of the same number, wanted the same way, is heard; one closed
// unforgotten and wanted otherwise is added afresh.
TEST(Epoll, ANewDescriptorOfAnOldNumberIsHeard) {
    Epoll e;
    for (const bool forgotten : {true, false}) {
        SCOPED_TRACE(forgotten ? "forgotten" : "closed unforgotten");
        Pair first;
        e.want(first.a, true, false, 1);
        const int number = first.a;
        if (forgotten) e.forget(first.a);
        ::close(first.a);
        ::close(first.b);
        first.a = first.b = -1;
        Pair second;
        ASSERT_EQ(number, second.a);
        e.want(second.a, true, forgotten ? false : true, 1);
        ASSERT_EQ(1, io_write(second.b, "k"));
        EXPECT_TRUE(found(e, second.a)[0]);
        e.forget(second.a);
    }
}

TEST(Epoll, ADescriptorTakenOverIsNotDroppedByItsFormerOwner) {
    Epoll e;
    Pair p;
    e.want(p.a, true, false, 1);
    e.want(p.a, true, false, 2);                // handed to another owner
    e.drop(p.a, 1);
    EXPECT_TRUE(e.watching(p.a));
    e.drop(p.a, 2);
    EXPECT_FALSE(e.watching(p.a));
    ASSERT_EQ(1, io_write(p.b, "k"));
    EXPECT_FALSE(found(e, p.a)[0]);
}

// An item's results from what was found, as poll_items gives them.
TEST(Epoll, ReadyMeansForAnItemWhatPollWouldSay) {
    const struct {
        Ready r;
        bool want_read, want_write, readable, writable, failed;
    } cases[] = {
        {{3, 0, true, false, false, false}, true, false, true, false, false},
        {{3, 0, false, true, false, false}, false, true, false, true, false},
        {{3, 0, false, false, false, true}, true, true, true, false, false},    // an end to read
        {{3, 0, false, false, false, true}, false, true, false, false, true},   // a writer's hang-up
        {{3, 0, false, false, true, false}, true, false, true, false, true},
        {{3, 0, true, true, false, false}, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        PollItem it{3, c.want_read, c.want_write};
        take_ready(it, c.r);
        EXPECT_EQ(c.readable, it.readable);
        EXPECT_EQ(c.writable, it.writable);
        EXPECT_EQ(c.failed, it.failed);
    }
}

}  // namespace
}  // namespace platform
