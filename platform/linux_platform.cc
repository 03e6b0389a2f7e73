// The Linux machine; see linux_platform.h.
#include "platform/linux_platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/linux_files.h"
#include "platform/linux_signals.h"

namespace platform {

namespace {

// True when fd was not open; it is then opened on /dev/null, so that no
// descriptor the program opens later (the signal pipe, a file) takes its
// number and is taken for the caller's line or the sysop's log.
bool fill_if_closed(int fd) {
    if (::fcntl(fd, F_GETFD) >= 0) return false;
    int null = ::open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) {
        ::dup2(null, fd);
        ::close(null);
    }
    return true;
}

// True when a and b are the same socket, pipe or file (a door started
// with 2>&1). Devices (terminals, /dev/null) are not compared here.
bool same_object(int a, int b) {
    struct stat sa, sb;
    if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0) return false;
    if (S_ISCHR(sa.st_mode) || S_ISCHR(sb.st_mode)) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

LinuxPlatform::LinuxPlatform() {
    const bool no_input = fill_if_closed(0);
    const bool no_output = fill_if_closed(1);
    const bool no_log = fill_if_closed(2);
    signals_install();
    keyboard.shown_on = &display;
    clock.line = &line;
    // A closed caller's line is no line at all: carrier is lost at once.
    if (no_input) line.close_input();
    if (no_output) line.close_output();
    if (no_log) display.log = -1;
    // Standard error that is the very socket, pipe or file of standard
    // input or output (a door started with 2>&1) belongs to the caller;
    // the sysop's lines must never go there. A shared terminal is decided
    // once the kind of session is known (start_remote_line).
    if (same_object(2, 0) || same_object(2, 1)) display.log = -1;
}

void LinuxPlatform::report(std::string_view line) {
    if (display.log < 0) return;
    std::string text(line);
    text.push_back('\n');
    write_all_fd(display.log, text);
}

void LinuxPlatform::tell_sysop(std::string_view line) {
    if (display.drawn())
        held_for_sysop.emplace_back(line);
    else
        report(line);
}

bool LinuxPlatform::has_terminal() const {
    return ::isatty(keyboard.fd) && ::isatty(display.fd);
}

void LinuxPlatform::start_local_console() {
    keyboard.start();
    if (display.start()) display.present(os.screen);
}

void LinuxPlatform::start_remote_line() {
    line.start();
    // A BBS that runs doors on a pseudo-terminal may leave standard error
    // on it too; the sysop's plain lines must not reach the caller.
    if (same_terminal(display.log, line.in_fd) || same_terminal(display.log, line.out_fd))
        display.log = -1;
}

bool LinuxPlatform::open_sysop_endpoint(int node, std::string& problem) {
    const std::string dir = sysop_socket_dir(::geteuid());
    if (!sysop_private_dir(dir, problem)) return false;
    sysop.clock = &clock;
    if (!sysop.open(dir + "/" + sysop_socket_name(executable_dir(), node), problem)) return false;
    os.sysop = &sysop;
    waiter.sysop = &sysop;
    return true;
}

void LinuxPlatform::restore() {
    // The sysop has been sent the last screen (the farewell) by the final
    // flush; now it learns that the door has ended.
    sysop.close();
    os.sysop = nullptr;
    waiter.sysop = nullptr;
    line.stop();
    display.stop();
    keyboard.stop();
    for (const std::string& held : held_for_sysop) report(held);
    held_for_sysop.clear();
}

}  // namespace platform
