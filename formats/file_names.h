// The names of the stored files shared by more than one program. The host's
// files live in its directory (GLOMBERY.CFG's first line), the module's
// day files in the module's own.
#pragma once

#include <cstdint>
#include <string>

namespace formats {

constexpr const char* PLAYER_FILE = "PLAYER.DAT";   // the host's characters
constexpr const char* TIME_FILE = "GB2TIME.DAT";    // the module's game day
constexpr const char* DAILY_FILE = "BERY2.DAT";     // the day's callers

// The drop file the host writes for `node` and the door writes back:
// host_dir + "INFO." + node.
inline std::string drop_file_path(const std::string& host_dir, unsigned node) {
    return host_dir + "INFO." + std::to_string(node);
}

}  // namespace formats
