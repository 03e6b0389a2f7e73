// Socket pairs and urgent bytes.
#include "platform/linux_socket.h"

#include <sys/socket.h>

namespace platform {

bool stream_pair(int fds[2]) {
    return ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) == 0;
}

bool send_urgent(int fd, char byte) {
    return ::send(fd, &byte, 1, MSG_OOB | MSG_NOSIGNAL) == 1;
}

}  // namespace platform
