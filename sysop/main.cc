// glombery-sysop: the sysop's console for the live nodes of the module
// directory it is installed in (see sysop.h).
#include <iostream>
#include <string>
#include <vector>

#include "platform/linux_files.h"
#include "sysop/sysop.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return sysop::run(args, platform::executable_dir(), std::cout, std::cerr);
}
