// Two things of sockets that velmhost serve's RLogin and SSH callers need
// beside what linux_tcp.h has: a connected pair of stream sockets, and the
// urgent byte of TCP.
#pragma once

namespace platform {

// A connected pair of local stream sockets, both non-blocking and closed
// on exec; false when none could be made.
bool stream_pair(int fds[2]);
// Sends one byte as TCP urgent data (RLogin's control bytes). False when
// it did not go.
bool send_urgent(int fd, char byte);

}  // namespace platform
