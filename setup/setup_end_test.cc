#include "setup/setup_end.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "setup/setup_console.h"
#include "setup/testing/setup_fixture.h"

namespace setup {
namespace {

TEST(SetupEnd, KeepsTheLastScreenWithoutTrailingBlanks) {
    testing::SetupFixture f;
    setup_write_coded(f.pc.os, "`2first  ", 1);
    setup_write_coded(f.pc.os, "", 1);
    setup_write_coded(f.pc.os, "`%third", 1);
    setup_write_coded(f.pc.os, "`%", 1);
    EXPECT_EQ((std::vector<std::string>{"first", "", "third"}),
              final_screen_lines(f.pc.os.screen));
}

TEST(SetupEnd, ReportsARunTimeErrorWithItsNumberAndDescription) {
    platform::ProgramEnd failed{platform::DOS_FILE_NOT_FOUND, true, 0x1A2B3C4D, {}};
    EXPECT_EQ((std::vector<std::string>{"Runtime error 2 at 1A2B:3C4D.",
                                        "DOS ERROR      :File not found"}),
              runtime_error_report(failed));
    EXPECT_TRUE(runtime_error_report(platform::ProgramEnd{0, false, 0, {}}).empty());
}

}  // namespace
}  // namespace setup
