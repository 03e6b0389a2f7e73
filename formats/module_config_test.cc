// GLOMBERY.CFG as the setup writes it and the door reads it.
#include "formats/module_config.h"

#include <gtest/gtest.h>

#include "platform/testing/text_files.h"

namespace formats {
namespace {

using platform::testing::crlf;

TEST(ModuleConfigFormat, WrittenLinesReadBackAndShortFilesReadEmpty) {
    const ModuleConfig c{"/bbs/velm/", "The BBS", "Sam", "Sysop", "`%Keeper"};
    platform::TextReader r{crlf(module_config_lines(c)), 0};
    const ModuleConfig back = read_module_config(r);
    EXPECT_EQ(module_config_lines(c), module_config_lines(back));

    platform::TextReader two{"/h/\nBBS", 0};
    const ModuleConfig shortened = read_module_config(two);
    EXPECT_EQ((std::vector<std::string>{"/h/", "BBS", "", "", ""}), module_config_lines(shortened));
}

TEST(ModuleConfigFormat, LongLinesAreCutAt255) {
    platform::TextReader r{std::string(300, 'd') + "\r\nBBS\r\n", 0};
    const ModuleConfig c = read_module_config(r);
    EXPECT_EQ(std::string(255, 'd'), c.host_dir);
    EXPECT_EQ("BBS", c.bbs_name);
}

// A file saved by an editor that marks UTF-8: the mark is no part of the
// host directory (the door would look for "\xEF\xBB\xBF/bbs/velm/info.1").
// Only a mark at the very start counts.
TEST(ModuleConfigFormat, AByteOrderMarkAtTheStartIsSkipped) {
    platform::TextReader r{"\xEF\xBB\xBF/bbs/velm/\r\nThe BBS\r\n", 0};
    const ModuleConfig c = read_module_config(r);
    EXPECT_EQ("/bbs/velm/", c.host_dir);
    EXPECT_EQ("The BBS", c.bbs_name);

    platform::TextReader later{"/bbs/velm/\r\n\xEF\xBB\xBFThe BBS\r\n", 0};
    EXPECT_EQ("\xEF\xBB\xBFThe BBS", read_module_config(later).bbs_name);
}

}  // namespace
}  // namespace formats
