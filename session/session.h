// The session's records: what the configuration, drop and node files say,
// the paths of the files the door touches, and the caller's records that
// the write-back stores at the end.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "comm/port.h"
#include "module/daily_record.h"
#include "module/player_record.h"
#include "platform/runtime.h"

namespace session {

// GLOMBERY.CFG: five lines.
struct ModuleConfig {
    std::string host_dir;
    std::string bbs_name;
    std::string sysop_first_name;
    std::string sysop_last_name;
    std::string sysop_handle;
};

// INFO.<node>, the host's drop file (11 or 14 lines). The graphics mode,
// names and minutes live in the console's DoorState.
struct DropInfo {
    std::uint16_t player_record_number = 0;
    std::string line3_text;
    bool has_fairy = false;
    std::string line6_text;
    std::uint8_t comm_port = 0;
    std::int32_t connect_speed = 0;
    std::int32_t locked_speed = 0;
    std::string line12_text;
    std::string line13_text;
    bool clean_mode = false;
};

// NODE<n>.DAT.
struct NodeOptions {
    bool status_line_on = true;
    bool use_fossil = false;
    bool use_digiboard = false;
    bool no_reset = false;
    bool no_direct_video = false;
    std::array<comm::PortAddress, 4> port_table{};
};

struct Session {
    std::string program_dir;            // ends in '/'
    std::string config_path;
    std::string drop_path;
    std::string player_path;
    std::string daily_path;
    std::string command_arg;            // the first command-line parameter

    // Told as soon as the drop file has said whether the call is local
    // (true) or remote, before anything is shown: main switches the local
    // console's terminal or the caller's line on here.
    std::function<void(bool local)> session_kind_known;
    // The exit procedure that was in force when the exit hook was
    // installed; the hook hands over to it when it is done.
    platform::ExitProc saved_exit_proc;
    bool exit_hook_ran = false;

    ModuleConfig config;
    DropInfo drop;
    NodeOptions node;
    std::string driver_text;

    // The caller's records, read by the game and stored by the write-back.
    bool records_read = false;          // set once both caller records are in memory
    module::PlayerRecord player;
    module::DailyRecord daily;
    std::uint16_t daily_index = 0;
    bool daily_exists = false;
    module::TimeRecord time;
};

}  // namespace session
