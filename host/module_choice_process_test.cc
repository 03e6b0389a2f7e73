// velmhost runs the module that the host's 3RDPARTY.DAT lists, wherever
// setup installed it, and an empty installation holds no characters and
// lists no module until setup installs one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/testing/shell.h"
#include "platform/testing/temp_dir.h"

namespace host {
namespace {

namespace fs = std::filesystem;

using platform::testing::built_program;
using platform::testing::read_file;
using platform::testing::run_output;
using platform::testing::shell_quoted;

// Runs the built velmhost from `cwd` with stdin from /dev/null and returns its standard output and
// error together, so a test can search either one for a message; `params` goes in unquoted, so the
// shell splits it into words.
std::string velmhost_said(const fs::path& cwd, const std::string& params) {
    return run_output("cd " + shell_quoted(cwd.string()) + " && " +
                      shell_quoted(built_program("velmhost")) + " " + params + " </dev/null 2>&1");
}

void write_text(const fs::path& p, const std::string& text) {
    // Binary mode keeps the "\r\n" line ends exactly as written, as the list file's entries are
    // spelt.
    std::ofstream(p, std::ios::binary) << text;
}

TEST(ModuleChoice, PlayRunsTheListedModuleAndSaysWhich) {
    if (!fs::exists(built_program("velmhost"))) GTEST_SKIP() << "velmhost is not built";
    platform::testing::TempDir dir("glombery-listed");
    // The demo installation made here supplies demo/velm, whose list file is overwritten below.
    velmhost_said(dir.path(), "init demo");
    // A module installed elsewhere: a stand-in door that leaves a mark.
    const fs::path other = dir.path() / "installed";
    fs::create_directories(other);
    // The door writes its first argument (the node) and its working directory into a file named
    // ran, so the test can see which program ran, for which node and from where.
    write_text(other / "glombery", "#!/bin/sh\necho \"node $1 in $(pwd)\" > ran\n");
    // Execute permission is needed or the host could not start the door.
    fs::permissions(other / "glombery", fs::perms::owner_all);
    // The first entry names another program and must be passed over; the second ends in
    // GLOMBERY.EXE under `other`, so the listed directory is `other` plus "/", and the door run is
    // other/glombery.
    write_text(dir.path() / "demo/velm/3RDPARTY.DAT",
               "/elsewhere/DRAGONS.EXE *\r\nDragons\r\n" + other.string() +
                   "/GLOMBERY.EXE *\r\nThe Forest Glombery\r\n");

    const std::string said = velmhost_said(dir.path(), "play demo 2");
    EXPECT_NE(std::string::npos, said.find("The module: " + other.string() + "/glombery")) << said;
    // Node 2 comes from "play demo 2", and the pwd shows the door ran in the listed directory, not
    // in demo's own module directory.
    EXPECT_EQ("node 2 in " + other.string() + "\n", read_file(other / "ran"));
    // The installed module is nobody's build to copy over.
    EXPECT_FALSE(fs::exists(other / "velmsetup"));

    // An empty list has no entry, so no directory is found and play is refused.
    write_text(dir.path() / "demo/velm/3RDPARTY.DAT", "");
    const std::string refused = velmhost_said(dir.path(), "play demo 1");
    EXPECT_NE(std::string::npos, refused.find("3RDPARTY.DAT lists no module")) << refused;
}

TEST(ModuleChoice, AnEmptyInstallationHasNoCharactersNewsOrListedModule) {
    if (!fs::exists(built_program("velmhost"))) GTEST_SKIP() << "velmhost is not built";
    platform::testing::TempDir dir("glombery-empty");
    const std::string said = velmhost_said(dir.path(), "init --empty bbs");
    EXPECT_NE(std::string::npos, said.find("An empty installation")) << said;
    const fs::path host = dir.path() / "bbs/velm", module = dir.path() / "bbs/glombery";
    // PLAYER.DAT is there but holds zero bytes, so no characters.
    EXPECT_EQ(0u, fs::file_size(host / "PLAYER.DAT"));
    EXPECT_TRUE(fs::exists(host / "VELM.EXE"));
    // Both spellings are checked so the news file is absent whatever case it would take.
    EXPECT_FALSE(fs::exists(host / "LOGNOW.TXT") || fs::exists(host / "LogNow.txt"));
    EXPECT_FALSE(fs::exists(host / "3RDPARTY.DAT"));
    // The module's configuration names the host directory, so the module can find its host.
    EXPECT_NE(std::string::npos, read_file(module / "GLOMBERY.CFG").find(host.string()));
    EXPECT_TRUE(fs::exists(module / "glombery"));
    EXPECT_TRUE(fs::exists(module / "velmsetup"));
    // A second init leaves it alone.
    EXPECT_NE(std::string::npos,
              velmhost_said(dir.path(), "init --empty bbs").find("already holds an installation"));
}

}  // namespace
}  // namespace host
