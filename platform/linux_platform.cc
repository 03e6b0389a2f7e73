// The Linux machine; see linux_platform.h.
#include "platform/linux_platform.h"

#include <unistd.h>

#include "platform/linux_files.h"
#include "platform/linux_signals.h"

namespace platform {

LinuxPlatform::LinuxPlatform() {
    signals_install();
    keyboard.shown_on = &display;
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
}

}  // namespace platform
