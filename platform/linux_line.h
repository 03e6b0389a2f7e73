// The caller's line on Linux: the process's standard input and output.
//
// Input is brought in by pump() when the waiter's poll says it is there;
// output is gathered and leaves in large writes on flush() (or when the
// gathered bytes pass FLUSH_AT), never one system call per byte. Carrier
// is up until input ends (end of file, a read error such as the EIO of a
// pseudo-terminal whose other side closed, a hang-up), output meets a
// broken pipe, or SIGHUP arrives (the waiter tells the line). When input
// or output is a terminal it is in raw mode while the line is started.
//
// A caller who stops reading cannot hold the door: while the line is
// started output does not block (the descriptor's flags are given back at
// stop), and a write that cannot go on waits at most a second at a time,
// giving up (as on carrier loss) when SIGHUP, SIGTERM or SIGINT has come
// or when `give_up` says so (the session's time is over).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/line.h"
#include "platform/linux_terminal.h"

namespace platform {

struct LinuxLine final : Line {
    static constexpr std::size_t FLUSH_AT = 4096;

    explicit LinuxLine(int input_fd = 0, int output_fd = 1) : in_fd(input_fd), out_fd(output_fd) {
        plain = true;
        keep_plain();
    }
    ~LinuxLine() override { stop(); }
    LinuxLine(const LinuxLine&) = delete;
    LinuxLine& operator=(const LinuxLine&) = delete;

    // Starts the line: raw mode on whichever side is a terminal, and the
    // waiter starts watching input.
    void start();
    // Sends what is gathered and gives terminals their settings back.
    void stop();
    // True while the waiter should watch in_fd.
    bool watching() const { return active && input_open; }
    // Brings in what arrived (revents from poll on in_fd).
    void pump(short revents);

    // Carrier is lost for good: input ended, output broke, or SIGHUP came.
    void close_input() { input_open = false; keep_plain(); }
    void close_output() { output_open = false; keep_plain(); }
    void hang_up() { hung_up = true; keep_plain(); }

    bool carrier() override { return input_open && output_open && !hung_up; }
    std::size_t available() override { return in.size() - in_head; }
    int read_byte() override;
    void write(std::string_view bytes) override;
    void put(char byte) override {
        if (!output_open) return;
        out.push_back(byte);
        if (out.size() >= FLUSH_AT) flush();
    }
    void flush() override;

    // Asked once a second while output cannot go on; true ends the wait
    // and the line as on carrier loss.
    std::function<bool()> give_up;

    int in_fd;
    int out_fd;
    // The state below changes only through the members above, which keep
    // the plain fields (line.h) as carrier() and available() say.
    int out_flags = -1;             // out_fd's flags before start; -1: untouched
    bool active = false;
    bool input_open = true;
    bool output_open = true;
    bool hung_up = false;           // SIGHUP arrived (set by the waiter)
    unsigned write_calls = 0;       // write system calls made (tests, benchmarks)
    RawMode raw_in, raw_out;
    bool send(std::string_view bytes);
    void keep_plain() {
        plain_carrier = carrier();
        plain_available = available();
    }
    std::string in;
    std::size_t in_head = 0;
    std::string out;
};

}  // namespace platform
