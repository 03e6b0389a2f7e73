// --help and --version; see program_info.h.
#include "platform/program_info.h"

namespace platform {

namespace {

// Returned for a refused option, distinct from the 0 of an answer.
constexpr int BAD_OPTION_STATUS = 2;

}  // namespace

std::string version_text(const ProgramInfo& program) {
    return std::string(program.name) + " " + std::string(program.version) + " (" +
           std::string(PACKAGE_NAME) + " " + std::string(PACKAGE_VERSION) + ")\n";
}

int answer_help_or_version(const ProgramInfo& program, const std::vector<std::string>& params,
                           std::ostream& out, std::ostream& err) {
    // With no parameters there is nothing to answer.
    if (params.empty()) return -1;
    const std::string& first = params.front();
    // Only the first parameter is checked, so "3", "--help" runs as usual.
    if (first == "--help" || first == "-h") {
        out << program.usage << std::flush;
        return 0;
    }
    if (first == "--version") {
        out << version_text(program) << std::flush;
        return 0;
    }
    // rfind from position 0 tests the prefix; a single-dash parameter such as "-1" is left to the
    // program.
    if (first.rfind("--", 0) == 0) {
        err << program.name << ": unknown option " << first << " (try " << program.name
            << " --help)\n" << std::flush;
        return BAD_OPTION_STATUS;
    }
    return -1;
}

}  // namespace platform
