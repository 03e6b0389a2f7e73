// epoll, level-triggered, with what each descriptor is registered for kept
// beside it so that an unchanged wish costs no system call.
#include "platform/linux_epoll.h"

#include <cerrno>
#include <sys/epoll.h>
#include <unistd.h>

#include "platform/linux_tcp.h"

namespace platform {
namespace {

// The event buffer has room for 64 answers, or one per registered descriptor when there are more,
// so one wait can report every ready descriptor.
constexpr std::size_t WAIT_AT_LEAST = 64;

std::uint32_t events_of(bool read, bool write) {
    return (read ? EPOLLIN : 0u) | (write ? EPOLLOUT : 0u);
}

}  // namespace

void take_ready(PollItem& item, const Ready& ready) {
    // A hang-up or error counts as readable for a reader, who then meets the end through its read;
    // it counts as failed only on an error or a hang-up nobody reads.
    item.readable = (ready.in || ready.hangup || ready.error) && item.want_read;
    item.writable = ready.out && item.want_write;
    item.failed = ready.error || (ready.hangup && !item.want_read);
}

Epoll::Epoll() : fd_(::epoll_create1(EPOLL_CLOEXEC)) {}

Epoll::~Epoll() {
    if (fd_ >= 0) ::close(fd_);
}

void Epoll::want(int fd, bool read, bool write, std::uint64_t tag) {
    if (fd < 0 || fd_ < 0) return;
    // by_fd_ is indexed by descriptor number and grows to cover fd.
    if (static_cast<std::size_t>(fd) >= by_fd_.size()) by_fd_.resize(static_cast<std::size_t>(fd) + 1);
    Entry& e = by_fd_[static_cast<std::size_t>(fd)];
    const std::uint32_t events = events_of(read, write);
    if (e.on && e.events == events && e.tag == tag) return;
    epoll_event ev{};
    ev.events = events;
    // The kernel holds only the descriptor; wait looks the tag up in by_fd_.
    ev.data.fd = fd;
    int op = e.on ? EPOLL_CTL_MOD : EPOLL_CTL_ADD;
    int r = ::epoll_ctl(fd_, op, fd, &ev);
    // What the kernel holds is what counts: a descriptor closed unforgotten
    // and opened again is added afresh.
    if (r < 0 && errno == ENOENT && op == EPOLL_CTL_MOD) r = ::epoll_ctl(fd_, op = EPOLL_CTL_ADD, fd, &ev);
    else if (r < 0 && errno == EEXIST) r = ::epoll_ctl(fd_, op = EPOLL_CTL_MOD, fd, &ev);
    // A failed registration leaves fd out of both the table and the kernel.
    if (r < 0) {
        forget(fd);
        return;
    }
    // registered_ counts entries marked on and sizes wait's buffer.
    if (!e.on) ++registered_;
    e = {true, events, tag};
}

void Epoll::drop(int fd, std::uint64_t tag) {
    // Only the owner under `tag` may drop it; e.g. after want(fd, …, 2), drop(fd, 1) does nothing.
    if (watching(fd) && by_fd_[static_cast<std::size_t>(fd)].tag == tag) forget(fd);
}

void Epoll::forget(int fd) {
    if (!watching(fd)) return;
    ::epoll_ctl(fd_, EPOLL_CTL_DEL, fd, nullptr);
    by_fd_[static_cast<std::size_t>(fd)] = {};
    --registered_;
}

bool Epoll::watching(int fd) const {
    return fd >= 0 && static_cast<std::size_t>(fd) < by_fd_.size() &&
           by_fd_[static_cast<std::size_t>(fd)].on;
}

int Epoll::wait(std::vector<Ready>& ready, int timeout_ms) {
    ready.clear();
    const std::size_t room = registered_ > WAIT_AT_LEAST ? registered_ : WAIT_AT_LEAST;
    if (events_.size() < room * sizeof(epoll_event)) events_.resize(room * sizeof(epoll_event));
    auto* events = reinterpret_cast<epoll_event*>(events_.data());
    const int n = fd_ < 0 ? -1 : ::epoll_wait(fd_, events, static_cast<int>(room), timeout_ms);
    for (int i = 0; i < n; ++i) {
        const int fd = events[i].data.fd;
        // Answers for descriptors no longer in the table are skipped.
        if (!watching(fd)) continue;
        const std::uint32_t ev = events[i].events;
        ready.push_back({fd, by_fd_[static_cast<std::size_t>(fd)].tag, (ev & EPOLLIN) != 0,
                         (ev & EPOLLOUT) != 0, (ev & EPOLLERR) != 0, (ev & EPOLLHUP) != 0});
    }
    // The count of items kept, not n: an interrupted or failed epoll_wait gives 0.
    return static_cast<int>(ready.size());
}

void close_watched(Epoll* watch, int fd) {
    if (watch) watch->forget(fd);
    close_fd(fd);
}

}  // namespace platform
