// VelmSETUP: the sysop's setup program for the module. Run at a terminal in
// the module's directory; no parameters.
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/linux_files.h"
#include "platform/linux_platform.h"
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

}  // namespace

int main() {
    platform::LinuxPlatform pc;
    setup::SetupState st(pc.os);
    st.program_dir = platform::executable_dir();
    pc.start_local_console();

    const platform::ProgramEnd end =
        platform::run_program(pc.os.runtime, [&] { setup::setup_main(st); });

    // The terminal is given back before anything is said on it.
    platform::flush_output(pc.os);
    const bool drawn = pc.display.drawn();
    pc.restore();
    if (drawn) write_lines(STDOUT_FILENO, setup::final_screen_lines(pc.os.screen));
    write_lines(STDERR_FILENO, setup::runtime_error_report(end));
    return end.code;
}
