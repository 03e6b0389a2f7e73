// Many descriptors waited on at once, at a cost that does not grow with
// their number: each is registered with the kernel once, and told again
// only when what is wanted of it changes (velmhost serve, whose rounds
// would otherwise hand the kernel every caller's descriptors each time).
//
// A descriptor must be forgotten before it is closed: the kernel would
// otherwise go on reporting it while any copy of it lives (a door's
// process between its start and its program), and a new descriptor of
// the same number would be taken for the registered one.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/linux_io.h"

namespace platform {

// One descriptor found ready, with the tag it is registered under.
struct Ready {
    int fd = -1;
    std::uint64_t tag = 0;
    bool in = false, out = false, error = false, hangup = false;
};

// What `ready` means for an item wanting `item.want_read` and
// `item.want_write` of that descriptor, as poll_items reports it.
void take_ready(PollItem& item, const Ready& ready);

class Epoll {
public:
    Epoll();
    ~Epoll();
    Epoll(const Epoll&) = delete;
    Epoll& operator=(const Epoll&) = delete;

    // False when the kernel gave no epoll instance.
    bool ok() const { return fd_ >= 0; }
    // What is wanted of fd now, under tag: registered, or changed, only when
    // that differs from before. Wanting nothing still hears of a hang-up
    // or an error, as poll does.
    void want(int fd, bool read, bool write, std::uint64_t tag);
    // fd is not waited on any more if it is registered under tag (another
    // owner may have taken it over meanwhile).
    void drop(int fd, std::uint64_t tag);
    // Before fd is closed.
    void forget(int fd);
    bool watching(int fd) const;
    // Waits up to timeout_ms (-1: no limit); what is ready, in `ready`
    // (cleared first). The count, 0 on timeout or a signal.
    int wait(std::vector<Ready>& ready, int timeout_ms);

private:
    struct Entry {
        bool on = false;
        std::uint32_t events = 0;
        std::uint64_t tag = 0;
    };
    int fd_ = -1;
    std::size_t registered_ = 0;
    std::vector<Entry> by_fd_;
    std::vector<unsigned char> events_;     // the kernel's answers, kept for their room
};

// Closes fd, which `watch` (when there is one) forgets first.
void close_watched(Epoll* watch, int fd);

}  // namespace platform
