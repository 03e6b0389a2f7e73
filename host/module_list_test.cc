/*
 * Checks listed_module_dir against sample list texts, then use_listed_module on a fake file system
 * through three outcomes: no list file, a listed directory without the door, and the door present.
 * The last two run on the same installation, so they also show that a failed call leaves its
 * module directory alone and a successful one changes nothing but that directory.
 */
#include "host/module_list.h"

#include <gtest/gtest.h>

#include "platform/testing/fake_files.h"

namespace host {
namespace {

TEST(ModuleList, FindsTheModuleDirectoryOfTheRunLine) {
    const struct {
        const char* list;
        const char* dir;
    } cases[] = {
        {"/opt/bbs/glombery/GLOMBERY.EXE *\r\n`$The Forest Glombery\r\n", "/opt/bbs/glombery/"},
        {"/srv/other/DRAGONS.EXE *\r\nDragons\r\n/srv/my bbs/glom/glombery.exe *\r\nT\r\n",
         "/srv/my bbs/glom/"},
        {"/opt/x/GLOMBERY.EXE", "/opt/x/"},                      // no asterisk, no line end
        {"/opt/x/GLOMBERY.EXE.OLD *\r\n", ""},                   // not the program's name
        {"C:\\VELM\\GLOMBERY.EXE *\r\n", ""},                    // a DOS path names no module here
        {"glombery/GLOMBERY.EXE *\r\n", ""},                     // relative
        {"", ""},
    };
    // Each failure prints its list text to show which case it was.
    for (const auto& c : cases) EXPECT_EQ(c.dir, listed_module_dir(c.list)) << c.list;
}

TEST(ModuleList, TheInstallationRunsTheListedModuleOrSaysWhyNot) {
    platform::testing::FakeFiles files;
    Installation inst = installation("/bbs");
    // Fresh FakeFiles holds no list file, so the not-found branch answers.
    EXPECT_NE(std::string::npos, use_listed_module(files, inst).find("lists no module"));

    files.put("/bbs/velm/3RDPARTY.DAT", "/opt/glom/GLOMBERY.EXE *\r\nThe Forest\r\n");
    EXPECT_NE(std::string::npos,
              use_listed_module(files, inst).find("/opt/glom/glombery is not there"));
    // The failed call kept the directory that installation("/bbs") gave.
    EXPECT_EQ("/bbs/glombery/", inst.module_dir);

    files.put("/opt/glom/glombery", "the door");
    EXPECT_EQ("", use_listed_module(files, inst));
    EXPECT_EQ("/opt/glom/", inst.module_dir);
    // Success changes the module directory only; the host directory is untouched.
    EXPECT_EQ("/bbs/velm/", inst.host_dir);
}

}  // namespace
}  // namespace host
