// VelmSETUP started without a terminal to draw on (from a script, over ssh
// without one, its output sent to a file): it says so and changes nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/testing/shell.h"
#include "platform/testing/temp_dir.h"

namespace setup {
namespace {

namespace fs = std::filesystem;

using platform::testing::built_program;
using platform::testing::read_file;
using platform::testing::shell_quoted;

TEST(VelmsetupProcess, WithoutATerminalToDrawOnItSaysSoAndChangesNothing) {
    if (!fs::exists(built_program("velmsetup"))) GTEST_SKIP() << "velmsetup is not built";
    // Standard input a terminal or not: the screen is what is missing.
    for (const char* keys : {"</dev/null", "<<<q"}) {
        SCOPED_TRACE(keys);
        platform::testing::TempDir dir("velmsetup-no-term"), said("velmsetup-said");
        fs::copy_file(built_program("velmsetup"), dir.path() / "velmsetup");
        const std::string out = (said.path() / "out").string(), err = (said.path() / "err").string();
        const std::string cmd = "cd " + shell_quoted(dir.path().string()) + " && bash -c " +
                                shell_quoted("./velmsetup " + std::string(keys) + " >" + shell_quoted(out) +
                                             " 2>" + shell_quoted(err));
        const int rc = std::system(cmd.c_str());
        EXPECT_EQ(2, WIFEXITED(rc) ? WEXITSTATUS(rc) : -1);
        EXPECT_EQ("", read_file(out));
        EXPECT_EQ("velmsetup: the setup is drawn on a terminal (80x24 or larger), and standard output is "
                  "not one; nothing was changed.\n",
                  read_file(err));
        // Only the program itself: no GB2TIME.DAT, no GLOMBERY.CFG.
        EXPECT_EQ(1, std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()));
    }
}

}  // namespace
}  // namespace setup
