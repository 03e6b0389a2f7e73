// The run order of the program; see start.h.
#include "module/start.h"

#include "console/console.h"
#include "formats/file_names.h"
#include "formats/module_config.h"
#include "module/title.h"
#include "session/door_files.h"
#include "platform/multitasker.h"
#include "session/exit_hook.h"
#include "session/startup.h"

namespace module {

namespace {

// The usage message stays on screen this long before the program halts.
constexpr int USAGE_PAUSE_MS = 1000;
// Copied into the game state at start-up, after the door start-up has run.
constexpr std::uint8_t SEARCHES_PER_DAY = 75;

// Makes a directory usable as a prefix: "/door" becomes "/door/", a path already ending in '/' is
// kept, and an empty one becomes "/".
std::string with_slash(std::string_view dir) {
    std::string out(dir);
    if (out.empty() || out.back() != '/') out.push_back('/');
    return out;
}

// Run only after door_startup, once config.host_dir holds the configured host directory, so the
// drop and player paths point into it.
void build_paths(session::Session& s, std::uint8_t node) {
    s.drop_path = formats::drop_file_path(s.config.host_dir, node);
    s.player_path = s.config.host_dir + formats::PLAYER_FILE;
    s.daily_path = s.program_dir + formats::DAILY_FILE;
}

[[noreturn]] void usage(Door& d, std::ostream& out) {
    out << " \n"
        << "\a\aError!  This Program requires Parameters!\a\a\n"
        << "GLOMBERY.EXE Node_Number\n"
        << std::flush;
    platform::delay_ms(d.os, USAGE_PAUSE_MS);
    platform::halt(session::END_NO_PARAMETER);
}

}  // namespace

// PROGRAM_VERSION is appended as it stands, so the title follows the package version.
std::string program_title() { return "The Forest Glombery v" + std::string(PROGRAM_VERSION); }

void program_start(Door& d, const std::vector<std::string>& params, std::string_view exe_dir,
                   std::ostream& out) {
    console::Console& c = d.con;
    session::Session& s = d.ses;
    // The port tables and dispatch defaults start with the Port record.
    platform::detect_multitasker(c.env);

    c.door.node_number = 0;
    c.door.program_title = program_title();
    c.door.program_name = c.door.program_title;
    // With host_dir empty, player_path and the drop path are provisional until build_paths
    // replaces them.
    s.config.host_dir.clear();
    s.drop.has_fairy = false;
    s.drop.clean_mode = false;
    s.program_dir = with_slash(exe_dir);
    // In force only if the program ends before the door start-up is done.
    s.drop_path = formats::drop_file_path(s.program_dir, 0);
    s.player_path = s.config.host_dir + formats::PLAYER_FILE;
    s.daily_path = s.program_dir + formats::DAILY_FILE;
    // Installed this early so an end before start-up finishes still finds usable paths for the
    // session's write-back.
    session::install_session_exit_hook(c, s);

    if (params.empty()) usage(d, out);
    s.command_arg = params.front();
    c.door.node_number = session::node_number_from_arg(s.command_arg);
    // The node number now picks the drop file name, but host_dir is still empty at this point.
    s.drop_path = formats::drop_file_path(s.config.host_dir, c.door.node_number);

    session::door_startup(c, s, s.program_dir + formats::CONFIG_FILE);
    // Installed again after door_startup has filled in the configuration; build_paths then sets
    // the final paths.
    session::install_session_exit_hook(c, s);
    build_paths(s, c.door.node_number);
    console::update_status_line(c);
    d.game.searches_per_day = SEARCHES_PER_DAY;
    d.game.leave_game = false;
    // begin_trip ends in quit_to_host, which halts, so control never comes back here.
    begin_trip(d);
}

}  // namespace module
