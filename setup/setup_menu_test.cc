/*
 * Runs the setup's main menu and whole program on the fake machine, with every key queued before
 * the call, and checks the screen, the files written and the keys left over. setup_main_menu
 * returns only once it reads Q, so each key script ends with a key that quits; setup_main ends
 * through platform::halt, which run catches as a ProgramEnd.
 */
#include "setup/setup_menu.h"

#include <gtest/gtest.h>

#include "setup/testing/setup_fixture.h"

namespace setup {
namespace {

using testing::crlf;
using testing::SetupFixture;

TEST(SetupMain, QuitsWithTheClosingScreenAndCodeZero) {
    // Space and Enter quit like q and Q, because Q is the prompt's default choice.
    for (const char* keys : {"q", "Q", " ", "\r"}) {
        SCOPED_TRACE(keys);
        SetupFixture f;
        f.st.config.host_dir = "/left/over/";
        f.type(keys);
        auto end = f.run([&] { setup_main(f.st); });
        ASSERT_TRUE(end);
        EXPECT_FALSE(end->runtime_error);
        EXPECT_EQ(0, end->code);
        // setup_main empties host_dir before the menu starts, so the leftover value set above must
        // be gone.
        EXPECT_EQ("", f.st.config.host_dir);
        const std::string s = f.screen();
        // Offset 0 means the closing screen starts on the top row; the blank line after the two
        // title lines is the first, empty, credit line.
        EXPECT_EQ(0u, s.find("VelmSETUP v1.00 for The Forest Glombery v2.00 IGM\n"
                             "  v2.00 Released on:  April 03, 2003\n\n"))
            << s;
        // Two title lines, ten credit lines, then the closing line.
        EXPECT_EQ(12, std::count(s.begin(), s.end(), '\n')) << s;
        // What the reset does, as it does it.
        EXPECT_NE(std::string::npos,
                  s.find("and Reset dates the game day today (callers keep their searches left)."))
            << s;
        // Rows count from 1: two title rows and ten credit rows, then the closing line on row 13,
        // whose line end leaves the cursor on row 14. The low nibble is the colour the closing
        // "`%" leaves set.
        EXPECT_EQ(14, f.pc.os.screen.cursor_y);
        EXPECT_EQ(0x0F, f.pc.os.screen.attr & 0x0F);
    }
}

TEST(SetupMainMenu, ShowsTheMenuAndRunsTheChosenEntry) {
    SetupFixture f;
    // PgUp (0, 49h) must not pick Install; C opens the editor, E leaves it.
    f.type(std::string("\0\x49" "cEq", 5));
    setup_main_menu(f.st);
    const std::string s = f.screen();
    // The newline at offset 0 is the blank row the menu writes above its title.
    EXPECT_EQ(0u, s.find("\nVelmSETUP v1.00 for The Forest Glombery v2.00\n")) << s;
    EXPECT_NE(std::string::npos,
              s.find("-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-\n"
                     "\n"
                     "(C)onfigure The Forest Glombery <--<< Do me first!\n"
                     "(I)nstall IGM into VELM.\n"
                     "(U)ninstall from VELM\n"
                     "(R)eset the IGM\n"
                     "(Q)uit Forest Glombery Setup\n"
                     "\n"
                     "  Your choice [Q]>>>---> Q\n"))
        << s;
    // The editor was left with E, and no configuration file was written.
    EXPECT_FALSE(f.exists("GLOMBERY.CFG"));
    EXPECT_EQ("C:\\Internet\\Velm\\", f.st.config.host_dir);     // the editor ran
    // Every queued key was read, so no entry read more or fewer keys than the script gives it.
    EXPECT_TRUE(f.pc.keyboard.keys.empty());
}

TEST(SetupMainMenu, AWholeRunFromConfigurationToReset) {
    SetupFixture f;
    f.put("/velm/VELM.EXE", "");
    f.put("/velm/LogNow.txt", "");
    f.type("c1/velm\r2Pine Board\r3Ada\rLane\rs");  // configure and save
    f.type("ix");                                   // install
    f.type("ux");                                   // uninstall
    f.type("rzx");                                  // reset
    f.type("q");
    setup_main_menu(f.st);
    // The saved file holds one CRLF-ended line per field, with an empty line at the end.
    EXPECT_EQ(crlf({"/velm/", "Pine Board", "Ada", "Lane", ""}), f.file("GLOMBERY.CFG"));
    EXPECT_EQ("", f.file("/velm/3RDPARTY.DAT"));
    // LogNow.txt ends up with two news entries, each followed by its separator line.
    EXPECT_EQ(crlf({"`0  `0A rustic, old `#Forest Glombery `0was discovered outside of Town today.",
                    "`.                                `2-`0=`2-`0=`2-`0=`2-",
                    "`0  `0The mysterious `%Forest Glombery `0has vanished!`0.",
                    "`.                                `2-`0=`2-`0=`2-`0=`2-"}),
              f.file("/velm/LogNow.txt"));
    EXPECT_TRUE(f.pc.keyboard.keys.empty());
}

}  // namespace
}  // namespace setup
