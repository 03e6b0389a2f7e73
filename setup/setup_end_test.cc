#include "setup/setup_end.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/text_screen.h"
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

// The kept screen is written to a UTF-8 terminal: each code page 437 glyph
// comes out as the display drew it, never as a raw byte (which such a
// terminal shows as a replacement mark, or, for a control byte, obeys).
TEST(SetupEnd, KeepsTheLastScreenInTheGlyphsTheDisplayDrew) {
    platform::TextScreen s;
    screen_write(s, "\xC9\xCD\xCD\xCD\xCD\xBB\r\n"
                    "\xBA Caf\x82 \xBA  \r\n"
                    "\xC8\xCD\xCD\xCD\xCD\xBC\r\n"
                    "\xDA\xC4\xB3\xB0\xB1\xB2\xDB\xFE\xF8\r\n"
                    "\x1B[2J\x01\x7F");
    EXPECT_EQ((std::vector<std::string>{"╔════╗", "║ Café ║", "╚════╝", "┌─│░▒▓█■°",
                                        "←[2J☺⌂"}),
              final_screen_lines(s));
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
