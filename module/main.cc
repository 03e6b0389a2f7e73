// GLOMBERY, the door: builds the Linux machine and the door record, runs
// the program through its one exit hook, and gives the terminal back.
// The exit status is always 0; how the program ended is in GB_ERROR.LOG.
#include <iostream>
#include <string>
#include <vector>

#include "console/console.h"
#include "module/door.h"
#include "module/start.h"
#include "platform/linux_platform.h"
#include "session/door_files.h"

namespace {

constexpr const char* NO_TERMINAL =
    "A local session (speed 0) needs a terminal: standard input and output are not one.";

}  // namespace

int main(int argc, char** argv) {
    platform::LinuxPlatform pc;
    // What the door said last stays on the sysop's terminal once it is
    // given back: the farewell, the time limit, the eject, an error.
    pc.display.keep_last_screen = true;
    module::Door d(pc.os);
    // SIGTERM, SIGINT and a sysop's terminal that went away end the
    // program as a lost carrier does: nothing written back.
    pc.waiter.on_end = [&d] { console::carrier_lost(d.con); };
    d.ses.session_kind_known = [&pc, &d](bool local) {
        if (!local)
            pc.start_remote_line();
        else if (pc.has_terminal())
            pc.start_local_console();
        else
            session::abort_start(d.con, NO_TERMINAL, session::END_NO_TERMINAL);
    };
    const std::vector<std::string> params(argv + 1, argv + argc);
    platform::run_program(pc.os.runtime, [&] {
        module::program_start(d, params, platform::executable_dir(), std::cout);
    });
    platform::flush_output(pc.os);
    pc.restore();
    return 0;
}
