// glombery-sysop: the sysop's console for the live nodes of the module
// directory it is installed in (see sysop.h). --help and --version are
// answered before anything else.
#include <iostream>
#include <string>
#include <vector>

#include "platform/linux_files.h"
#include "platform/program_info.h"
#include "sysop/sysop.h"

namespace {

constexpr platform::ProgramInfo SYSOP_INFO = {
    "glombery-sysop", platform::PACKAGE_VERSION,
    "usage: glombery-sysop [NODE]\n"
    "       glombery-sysop --help | --version\n"
    "\n"
    "The sysop's console for the doors running from this module directory\n"
    "(the one glombery-sysop is installed in, beside glombery).\n"
    "Without NODE: lists the nodes with a live door: node, caller, local or\n"
    "remote, minutes left, whether a sysop is attached.\n"
    "With NODE (1-255): attaches to that node's door and shows its local\n"
    "console with the status row; this terminal's keys are the node's local\n"
    "keys (F1 help, F2 chat, F7/F8 five minutes more or less, F10 eject).\n"
    "Ctrl-] detaches and leaves the call going (a chat opened on a remote\n"
    "call ends with it). Only the door's user and root can attach.\n",
};

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (int status = platform::answer_help_or_version(SYSOP_INFO, args, std::cout, std::cerr);
        status >= 0)
        return status;
    return sysop::run(args, platform::executable_dir(), std::cout, std::cerr);
}
