// The Linux machine; see linux_platform.h.
#include "platform/linux_platform.h"

#include "platform/linux_signals.h"

namespace platform {

LinuxPlatform::LinuxPlatform() { signals_install(); }

void LinuxPlatform::start_local_console() {
    keyboard.start();
    if (display.start()) display.present(os.screen);
}

void LinuxPlatform::start_remote_line() { line.start(); }

void LinuxPlatform::restore() {
    line.stop();
    display.stop();
    keyboard.stop();
}

}  // namespace platform
