// The session's records: what the configuration, drop and node files say,
// the paths of the files the door touches, and the caller's records that
// the write-back stores at the end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "formats/daily_record.h"
#include "formats/drop_file.h"
#include "formats/module_config.h"
#include "formats/node_options.h"
#include "formats/player_record.h"
#include "platform/runtime.h"

namespace session {

// GLOMBERY.CFG, INFO.<node> and NODE<n>.DAT as the session keeps them.
using formats::ModuleConfig;
using formats::DropInfo;
using formats::NodeOptions;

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
    formats::PlayerRecord player;
    formats::DailyRecord daily;
    std::uint32_t daily_index = 0;
    bool daily_exists = false;
    formats::TimeRecord time;
};

}  // namespace session
