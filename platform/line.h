// The caller's line: the process's standard input and output in a remote
// session. The emulated serial hardware (and the drivers above it) sit on
// this; see comm/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

struct Line {
    virtual ~Line() = default;
    // True while the caller is there: false once input has ended (end of
    // file, read error, hang-up) or output met a broken pipe.
    virtual bool carrier() = 0;
    // Bytes that have arrived and not been taken; no system call.
    virtual std::size_t available() = 0;
    // Takes one byte that has arrived; -1 when none.
    virtual int read_byte() = 0;
    // Hands bytes to the line. They may be gathered until flush().
    virtual void write(std::string_view bytes) = 0;
    // Sends everything gathered.
    virtual void flush() = 0;
};

}  // namespace platform
