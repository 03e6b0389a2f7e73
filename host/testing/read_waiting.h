// A test client's read: everything the socket holds now.
#pragma once

#include <string>

#include "platform/linux_io.h"

namespace host::testing {

// Appends all that is there to `out`, without waiting; false once the
// other side has closed (or on an error).
inline bool read_waiting(int fd, std::string& out) {
    for (;;) {
        const long n = platform::io_read(fd, out, 65536);
        if (n == platform::IO_WOULD_BLOCK) return true;
        if (n <= 0) return false;
    }
}

}  // namespace host::testing
