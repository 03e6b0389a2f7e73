// The waits every layer uses; see services.h.
#include "platform/services.h"

namespace platform {

void flush_output(Services& os) {
    os.line.flush();
    os.display.present(os.screen);
    if (os.sysop) sysop_present(*os.sysop, os.screen);
}

void delay_ms(Services& os, int ms) {
    flush_output(os);
    os.clock.sleep_ms(ms);
}

void idle(Services& os, int timeout_ms) {
    flush_output(os);
    os.waiter.wait_input(timeout_ms);
}

}  // namespace platform
