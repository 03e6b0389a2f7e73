// GLOMBERY, the door: builds the Linux machine and the door record, runs
// the program through its one exit hook, and gives the terminal back.
// The exit status is always 0; how the program ended is in GB_ERROR.LOG.
// --help and --version are answered before anything else, so asking
// touches no file.
#include <iostream>
#include <string>
#include <vector>

#include "console/console.h"
#include "module/door.h"
#include "module/start.h"
#include "platform/linux_platform.h"
#include "platform/program_info.h"
#include "session/door_files.h"

namespace {

constexpr platform::ProgramInfo DOOR_INFO = {
    "glombery", module::PROGRAM_VERSION,
    "usage: glombery NODE\n"
    "       glombery --help | --version\n"
    "\n"
    "The Forest Glombery, an add-on for the door game VELM, for node NODE.\n"
    "Run it from the module's directory (the one holding GLOMBERY.CFG, which\n"
    "names VELM's directory). VELM writes the drop file INFO.NODE there first:\n"
    "speed 0 is a local session played on this terminal (80x24 or larger),\n"
    "any other speed a caller on standard input and output. Start-up failures\n"
    "and run-time errors are logged in GB_ERROR.LOG in the current directory.\n",
};

constexpr const char* NO_TERMINAL =
    "A local session (speed 0) needs a terminal: standard input and output are not one.";

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> params(argv + 1, argv + argc);
    if (int status = platform::answer_help_or_version(DOOR_INFO, params, std::cout, std::cerr);
        status >= 0)
        return status;

    platform::LinuxPlatform pc;
    // What the door said last stays on the sysop's terminal once it is
    // given back: the farewell, the time limit, the eject, an error.
    pc.display.keep_last_screen = true;
    pc.display.way_out = "Ctrl-C hangs up (the trip is not saved).";
    module::Door d(pc.os);
    // SIGTERM, SIGINT, a sysop's terminal that went away and Ctrl-C at the
    // size notice end the program as a lost carrier does: nothing written
    // back.
    pc.waiter.on_end = [&d] { console::carrier_lost(d.con); };
    // A caller who has stopped reading cannot keep the door past its time.
    pc.line.give_up = [&d] { return console::minutes_left(d.con) < 1; };
    d.ses.session_kind_known = [&pc, &d](bool local) {
        if (!local)
            pc.start_remote_line();
        else if (pc.has_terminal())
            pc.start_local_console();
        else
            session::abort_start(d.con, NO_TERMINAL, session::END_NO_TERMINAL);
        // glombery-sysop can attach from now on; the call goes on without.
        // A local sysop learns why once the terminal is given back.
        std::string problem;
        const int node = d.con.door.node_number;
        if (!pc.open_sysop_endpoint(node, problem))
            pc.tell_sysop("No sysop console for node " + std::to_string(node) + ": " + problem);
    };
    platform::run_program(pc.os.runtime, [&] {
        module::program_start(d, params, platform::executable_dir(), std::cout);
    });
    platform::flush_output(pc.os);
    pc.restore();
    // What failed, with the file and the system's reason, for the sysop.
    for (const std::string& m : pc.os.runtime.messages) pc.report("glombery: " + m);
    return 0;
}
