// The door start-up sequence; its order is fixed (see startup.h).
#include "session/startup.h"

#include "console/console.h"
#include "platform/runtime.h"
#include "platform/text.h"
#include "session/door_files.h"
#include "platform/multitasker.h"

namespace session {

namespace {

constexpr std::uint8_t SCREEN_ROWS = 25;
constexpr std::size_t NAME_MAX = 30;
constexpr int FOSSIL_WARNING_MS = 1500;

// Clears the whole local screen and keeps the last row for the status line.
void prepare_local_screen(console::Console& c) {
    platform::TextScreen& screen = c.os.screen;
    platform::screen_window(screen, 1, 1, platform::TextScreen::COLS, platform::TextScreen::ROWS);
    platform::screen_clear(screen);
    platform::screen_window(screen, 1, 1, platform::TextScreen::COLS, c.door.screen_rows - 1);
}

std::string upper_name(const std::string& name) {
    return platform::upper_text(name.substr(0, NAME_MAX));
}

void open_caller_line(console::Console& c, Session& s) {
    if (s.node.use_fossil) comm::port_select_fossil(c.port, s.driver_text);
    else if (s.node.use_digiboard) comm::port_select_digiboard(c.port, s.driver_text);
    else comm::port_select_internal(c.port);
    comm::port_start(c.port, s.drop.comm_port, s.drop.connect_speed, s.drop.locked_speed);
}

std::string hex_word(unsigned value) {
    static const char DIGITS[] = "0123456789ABCDEF";
    std::string out;
    do {
        out.insert(out.begin(), DIGITS[value % 16]);
        value /= 16;
    } while (value != 0);
    return out;
}

// The internal driver could not open the drop file's port: the caller's
// line is then silent and the call ends as a lost carrier. Neither the
// screen nor the caller hears of it; the BBS's door log does, through
// standard error, with the file to mend.
void report_unopened_port(console::Console& c, const Session& s) {
    const unsigned port = s.drop.comm_port;
    const std::string node = std::to_string(c.door.node_number);
    std::string message;
    if (port < 1 || port > 4) {
        message = s.config.host_dir + "info." + node + ": line 9 names comm port " +
                  std::to_string(port) +
                  ", and the internal serial driver has ports 1 to 4 only: the caller's line "
                  "was not opened";
    } else {
        const comm::PortAddress a = c.port.uart.table[port - 1];
        message = s.config.host_dir + "node" + node + ".dat: comm port " + std::to_string(port) +
                  " at base " + hex_word(a.base) + "h, IRQ " + std::to_string(a.irq) +
                  (s.node.no_reset ? " (NORESET)" : "") +
                  " could not be opened by the internal serial driver: the caller's line was "
                  "not opened";
    }
    c.os.runtime.messages.push_back(message);
}

}  // namespace

void door_startup(console::Console& c, Session& s, const std::string& config_path) {
    console::DoorState& door = c.door;
    console::local_ansi_reset(c);

    door.ansi_local = false;
    s.node.use_digiboard = false;
    door.screen_rows = SCREEN_ROWS;
    door.wait_counter = 0;
    door.help_shown = false;
    door.in_chat = false;
    s.driver_text.clear();
    prepare_local_screen(c);
    door.status_fg = 7;
    door.status_bg = 1;
    door.status_redraw = true;

    comm::port_load_defaults(s.node.port_table);
    read_door_files(c, s, config_path);

    // The local screen is the same model whether DOS would write it
    // directly or through the BIOS, so NODIRECT changes nothing here.
    door.screen_rows = SCREEN_ROWS;
    prepare_local_screen(c);
    console::set_local_foreground(c, 7);
    console::set_local_background(c, 0);
    const platform::DosTime now = c.os.clock.time_of_day();
    door.start_hour = now.hour;
    door.start_minute = now.minute;
    door.start_second = now.second;
    door.ansi_local = true;

    if (!s.node.no_reset) comm::port_apply_addresses(c.port, s.node.port_table);
    if (!door.local_mode) {
        open_caller_line(c, s);
        if (!c.port.state.open_ok && c.port.state.port_type == comm::PORT_INTERNAL)
            report_unopened_port(c, s);
    }
    if (s.node.use_fossil && !c.port.state.open_ok && !door.local_mode) {
        console::local_line(c, "");
        console::local_line(c, "Fossil was not initialized properly! You should change to INTERNAL");
        console::local_line(c, "communications routines.");
        platform::delay_ms(c.os, FOSSIL_WARNING_MS);
    }

    if (door.graphics_mode != 5 && rip_check(c)) door.graphics_mode = 5;
    platform::desqview_check(c.env);
    door.cur_fg = 7;
    door.cur_bg = 0;
    if (door.graphics_mode == 3) {
        console::set_foreground(c, door.status_fg);
        console::set_background(c, door.status_bg);
    }

    door.sysop_minutes = 0;
    door.user_first_name = upper_name(door.user_first_name);
    door.user_last_name = upper_name(door.user_last_name);
    if (c.env.multitasker_type == 5) c.env.multitasker_type = 6;
    show_environment(c, s.driver_text, s.node.use_fossil || s.node.use_digiboard);
}

}  // namespace session
