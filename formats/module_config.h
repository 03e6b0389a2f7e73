// GLOMBERY.CFG, the module's configuration: five text lines in the module's
// directory, written by the setup program and read by the door.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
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

// Some editors start a text file they save with this mark; it is skipped.
constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

// The five lines, each cut to 255 characters; a missing line reads as empty.
// A UTF-8 byte order mark at the start of the file is skipped.
ModuleConfig read_module_config(platform::TextReader& r);
// The file's lines, in order.
std::vector<std::string> module_config_lines(const ModuleConfig& c);

}  // namespace formats
