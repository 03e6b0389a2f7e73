// GLOMBERY.CFG, the module's configuration: five text lines in the module's
// directory, written by the setup program and read by the door.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/dos_file.h"

namespace formats {

constexpr const char* CONFIG_FILE = "GLOMBERY.CFG";
// A line is read up to this many characters; the rest of it is lost.
constexpr std::size_t CONFIG_TEXT_MAX = 255;

struct ModuleConfig {
    std::string host_dir;
    std::string bbs_name;
    std::string sysop_first_name;
    std::string sysop_last_name;
    std::string sysop_handle;
};

// The five lines, each cut to 255 characters; a missing line reads as empty.
ModuleConfig read_module_config(platform::TextReader& r);
// The file's lines, in order.
std::vector<std::string> module_config_lines(const ModuleConfig& c);

}  // namespace formats
