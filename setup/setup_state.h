// VelmSETUP's program-wide values: the machine, the setup's own directory
// and the configuration being edited. main builds one SetupState and every
// setup screen takes it.
#pragma once

#include <string>
#include <string_view>

#include "formats/file_names.h"
#include "formats/module_config.h"
#include "platform/services.h"
#include "session/session.h"

namespace setup {

constexpr std::string_view SETUP_VERSION = "1.00";
constexpr std::string_view SETUP_RELEASE_DATE = "April 03, 2003";
// The main menu's header.
constexpr std::string_view MENU_TITLE = "`$T`!he `$F`!orest `$G`!lombery `%v2.00";
// The module's title as it stands in the host's list and in its node files.
constexpr std::string_view MODULE_TITLE = "`$T`%he `$F`!orest `$G`%lombery `%v2.00";
constexpr std::string_view FILE_BASE_NAME = "GLOMBERY";

// Both files live in the directory the setup is started from.
using formats::CONFIG_FILE;
using formats::TIME_FILE;

// The separator that ends every directory prefix on this platform.
constexpr char DIR_SEPARATOR = '/';

struct SetupState {
    explicit SetupState(platform::Services& os_) : os(os_) {}
    platform::Services& os;
    // The directory of the running program, ending in the separator; the
    // module program is expected beside the setup.
    std::string program_dir;
    // The directory the setup was started from, ending in the separator: a
    // host directory typed relative to it is stored as an absolute one, so
    // that it means the same from the door's directory.
    std::string current_dir;
    // host_dir, bbs_name and the sysop's names: what GLOMBERY.CFG holds.
    formats::ModuleConfig config;
};

}  // namespace setup
