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
    // Hands one byte to the line, as write() does (the serial hardware's
    // way: one byte at a time).
    virtual void put(char byte) { write(std::string_view(&byte, 1)); }

    // A line that keeps its state in these fields whenever it changes sets
    // `plain`: the serial hardware, which looks at the carrier and at what
    // is waiting at nearly every register access, then reads them with no
    // call. A line that leaves it false is asked every time.
    bool plain = false;
    bool plain_carrier = false;         // carrier(), when plain
    std::size_t plain_available = 0;    // available(), when plain
};

// The carrier and the bytes waiting, from the fields when the line keeps
// them, else from the line.
inline bool line_carrier(Line& l) { return l.plain ? l.plain_carrier : l.carrier(); }
inline std::size_t line_available(Line& l) { return l.plain ? l.plain_available : l.available(); }

}  // namespace platform
