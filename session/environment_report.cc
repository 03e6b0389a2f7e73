// The start-up report on the local console: the multitasker found, and the
// serial driver's identification when the node file named one.
#include <string>

#include "console/console.h"
#include "platform/multitasker.h"
#include "session/startup.h"

namespace session {

namespace {

const char* multitasker_line(std::uint8_t type) {
    switch (type) {
    case 1: return "DESQview Detected";
    case 2: return "Windows 3.xx Detected";
    case 3: return "OS/2 Detected";
    case 4: return "Win/NT Detected";
    case 5: return "Dos 5.0 with Network Detected";
    case 6: return "Dos 5.0+ Detected";
    default: return "No Multiplexer Detected";
    }
}

}  // namespace

void startup_local_line(console::Console& c, std::string_view text) {
    console::local_ansi_write(c, std::string(text) + "\r\n");
}

void show_environment(console::Console& c, std::string_view driver_text, bool driver_named) {
    console::set_colour(c, 2, 0);
    startup_local_line(c, multitasker_line(c.env.multitasker_type));
    if (driver_named) {
        console::set_foreground(c, 10);
        startup_local_line(c, driver_text);
    }
    console::set_colour(c, 7, 0);
    platform::release_time_slice(c.os);
}

void show_environment(console::Console& c, std::string_view driver_text) {
    show_environment(c, driver_text, !driver_text.empty());
}

}  // namespace session
