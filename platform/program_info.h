// What every program of the package says about itself when asked: the
// version (one number for the package, kept here and nowhere else, plus the
// program's own) and the usage, for --help and --version. Programs answer
// these before they build anything, so asking touches no file.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr std::string_view PACKAGE_NAME = "The Forest Glombery";
inline constexpr std::string_view PACKAGE_VERSION = "2.00";

struct ProgramInfo {
    std::string_view name;          // as installed: "glombery"
    std::string_view version;       // the program's own number
    std::string_view usage;         // whole lines, each ending in "\n"
};

// "glombery 2.00 (The Forest Glombery 2.00)" and a line end.
std::string version_text(const ProgramInfo& program);

// Answers a first parameter of "--help" (or "-h") with the usage and
// "--version" with the version text on `out`, and refuses any other
// parameter that starts with "--" on `err`. Returns the exit status when
// answered or refused; -1 when the program is to run as usual.
int answer_help_or_version(const ProgramInfo& program, const std::vector<std::string>& params,
                           std::ostream& out, std::ostream& err);

}  // namespace platform
