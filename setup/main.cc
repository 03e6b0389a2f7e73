// VelmSETUP: the sysop's setup program for the module. Run at a terminal in
// the module's directory; no parameters but --help and --version.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "platform/linux_files.h"
#include "platform/linux_platform.h"
#include "platform/program_info.h"
#include "setup/setup_end.h"
#include "setup/setup_menu.h"

namespace {

void write_lines(int fd, const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t n = ::write(fd, out.data() + done, out.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

const platform::ProgramInfo SETUP_INFO = {
    "velmsetup", setup::SETUP_VERSION,
    "usage: velmsetup\n"
    "       velmsetup --help | --version\n"
    "\n"
    "VelmSETUP, the sysop's setup for The Forest Glombery. Run it at a terminal\n"
    "(80x24 or larger) in the module's directory, beside glombery: (C)onfigure\n"
    "writes GLOMBERY.CFG (VELM's directory, the BBS's and the sysop's names),\n"
    "(I)nstall adds the module to VELM's 3RDPARTY.DAT and announces it in the\n"
    "news, (U)ninstall takes it out again, (R)eset dates the game day today.\n",
};

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> params(argv + 1, argv + argc);
    if (int status = platform::answer_help_or_version(SETUP_INFO, params, std::cout, std::cerr);
        status >= 0)
        return status;
    if (!params.empty()) {
        std::cerr << "velmsetup takes no parameters (try velmsetup --help)\n";
        return 2;
    }

    // The menus are drawn on the terminal; without one the sysop would see
    // nothing at all, so nothing is done (the game day is not touched).
    if (!::isatty(STDOUT_FILENO)) {
        std::cerr << "velmsetup: the setup is drawn on a terminal (80x24 or larger), and standard "
                     "output is not one; nothing was changed.\n";
        return 2;
    }

    platform::LinuxPlatform pc;
    setup::SetupState st(pc.os);
    st.program_dir = platform::executable_dir();
    st.current_dir = platform::current_dir();
    // Ctrl-C at the size notice ends the setup as SIGINT does: what was
    // not saved yet stays unsaved.
    pc.display.way_out = "Ctrl-C leaves without saving.";
    pc.start_local_console();

    const platform::ProgramEnd end =
        platform::run_program(pc.os.runtime, [&] { setup::setup_main(st); });

    // The terminal is given back before anything is said on it.
    platform::flush_output(pc.os);
    const bool drawn = pc.display.drawn();
    pc.restore();
    if (drawn) write_lines(STDOUT_FILENO, setup::final_screen_lines(pc.os.screen));
    write_lines(STDERR_FILENO, setup::runtime_error_report(end));
    // What failed, with the file and the system's reason.
    for (const std::string& m : pc.os.runtime.messages) write_lines(STDERR_FILENO, {"velmsetup: " + m});
    return end.code;
}
