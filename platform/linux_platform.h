// The whole machine on Linux: every seam's real implementation, and the
// Services record over them that main hands down.
//
//   platform::LinuxPlatform pc;
//   pc.waiter.on_end = [&] { console::carrier_lost(con); };
//   ... read the drop file ...
//   local ? pc.start_local_console() : pc.start_remote_line();
//
// Until a start call the terminal is untouched and nothing is drawn: plain
// lines go to standard error. restore() gives everything back; it also runs
// on destruction, at process exit and on a fatal signal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/linux_clock.h"
#include "platform/linux_files.h"
#include "platform/linux_keyboard.h"
#include "platform/linux_line.h"
#include "platform/linux_sysop.h"
#include "platform/linux_terminal.h"
#include "platform/linux_waiter.h"
#include "platform/random.h"
#include "platform/services.h"

namespace platform {

struct LinuxPlatform {
    // The local terminal and the caller's line are both on standard input
    // and output; only one of them is started in a session.
    LinuxPlatform();
    ~LinuxPlatform() { restore(); }
    LinuxPlatform(const LinuxPlatform&) = delete;
    LinuxPlatform& operator=(const LinuxPlatform&) = delete;

    // True when standard input and output are both a terminal: what a local
    // session is played on.
    bool has_terminal() const;
    // A local session: keys from the terminal in raw mode, the console model
    // drawn on it (when standard output is a terminal).
    void start_local_console();
    // A remote session: the caller's line on standard input and output.
    // Plain lines stay off standard error when that is the caller's terminal.
    void start_remote_line();
    // Opens the endpoint glombery-sysop attaches to, for this node of the
    // module directory the program runs from (see linux_sysop.h); false
    // with the reason when there can be none.
    bool open_sysop_endpoint(int node, std::string& problem);
    // Hands out what is gathered, tells an attached sysop console the door
    // has ended, gives the terminal back, and then reports the lines that
    // tell_sysop held; idempotent.
    void restore();
    // A line for the sysop on standard error, unless that is the caller's.
    void report(std::string_view line);
    // A line for the sysop said during the session: reported at once,
    // unless the local console is drawn on the terminal, where the screen
    // would cover it; it is then reported once restore() has given the
    // terminal back, below what the door kept on it.
    void tell_sysop(std::string_view line);

    LinuxFiles files;
    LinuxClock clock;
    SeededRandom random;
    LinuxKeyboard keyboard{0, clock};
    LinuxLine line{0, 1};
    LinuxDisplay display{1, 2};
    LinuxWaiter waiter{keyboard, line, display};
    LinuxSysopEndpoint sysop;
    Services os{files, clock, random, keyboard, line, waiter, display, {}, {}};
    std::vector<std::string> held_for_sysop;   // tell_sysop's, until restore()
};

}  // namespace platform
