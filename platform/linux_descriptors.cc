// getrlimit, setrlimit and a reserve descriptor.
#include "platform/linux_descriptors.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace platform {
namespace {

// RLIM_INFINITY, or any value past LONG_MAX, reads as LONG_MAX.
long as_long(rlim_t v) {
    return v == RLIM_INFINITY || v > static_cast<rlim_t>(LONG_MAX) ? LONG_MAX : static_cast<long>(v);
}

}  // namespace

DescriptorLimit descriptor_limit() {
    rlimit r{};
    // A failed getrlimit gives {0, 0}.
    if (::getrlimit(RLIMIT_NOFILE, &r) != 0) return {};
    return {as_long(r.rlim_cur), as_long(r.rlim_max)};
}

DescriptorLimit raise_descriptor_limit(long wanted) {
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) != 0) return {};
    const rlim_t want = static_cast<rlim_t>(wanted);
    // A soft limit already infinite or at least `wanted` is left alone, so the limit is never
    // lowered; e.g. wanted 4096, soft 1024, hard 2048 sets soft to 2048.
    if (r.rlim_cur != RLIM_INFINITY && r.rlim_cur < want) {
        rlimit raised = r;
        raised.rlim_cur = r.rlim_max == RLIM_INFINITY || r.rlim_max >= want ? want : r.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &raised);
    }
    // The setrlimit result is not checked; reading the limit again reports what actually holds.
    return descriptor_limit();
}

int reserve_descriptor() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

bool turn_away_with_reserve(int listen_fd, int& reserve_fd, std::string_view text) {
    // Closing the reserve frees the one descriptor accept4 needs; the reserve is taken back below
    // whether or not a connection was accepted.
    if (reserve_fd >= 0) ::close(reserve_fd);
    const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) {
        // A word or nothing: a new connection's send buffer takes it whole.
        (void)!::send(fd, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::close(fd);
    }
    reserve_fd = reserve_descriptor();
    return fd >= 0;
}

bool out_of_descriptors(int sys_error) { return sys_error == EMFILE || sys_error == ENFILE; }

}  // namespace platform
