/*
 * Tests of the configuration editor, driven through a SetupFixture whose typed keys feed the menu
 * and whose in-memory files and screen are checked afterwards. Most tests call config_editor on
 * f.st and compare the GLOMBERY.CFG it wrote, line by line in CRLF form; those that expect the
 * editor to stop at a prompt or end with an error run it through f.run and inspect the returned
 * end. The state in f.st is kept between calls, so a test can edit, exit and reopen the menu.
 */
#include "setup/config_editor.h"

#include <gtest/gtest.h>

#include "setup/testing/setup_fixture.h"

namespace setup {
namespace {

using testing::crlf;
using testing::SetupFixture;

TEST(ConfigEditor, WritesTheFiveLinesOfWhatWasEntered) {
    // Each case types keys into the menu and expects the file's five CRLF lines: host directory,
    // BBS name, real first name, real last name and handle. The first case shows the defaults the
    // fixture starts from.
    const struct {
        const char* name;
        std::string keys;
        std::string cfg;
    } cases[] = {
        {"nothing entered", "S",
         crlf({"C:\\Internet\\Velm\\", "Unknown BBS", "Unknown", "Sysop", ""})},
        {"enter saves", "\r",
         crlf({"C:\\Internet\\Velm\\", "Unknown BBS", "Unknown", "Sysop", ""})},
        {"names emptied", "3\r\rs",
         crlf({"C:\\Internet\\Velm\\", "Unknown BBS", "", "", ""})},
        {"one space as first name", "3 \rOak\rS",
         crlf({"C:\\Internet\\Velm\\", "Unknown BBS", " ", "Oak", ""})},
        {"one space as handle", "4 \rS",
         crlf({"C:\\Internet\\Velm\\", "Unknown BBS", "Unknown", "Sysop", ""})},
        {"handle with codes", "4`%Boss`\rS",
         crlf({"C:\\Internet\\Velm\\", "Unknown BBS", "Unknown", "Sysop", "`%Boss`"})},
        {"bbs name", "2The Hollow\rS",
         crlf({"C:\\Internet\\Velm\\", "The Hollow", "Unknown", "Sysop", ""})},
        {"path without separator", "1/srv/velm\rS",
         crlf({"/srv/velm/", "Unknown BBS", "Unknown", "Sysop", ""})},
        {"path with separator", "1/srv/velm/\rS",
         crlf({"/srv/velm/", "Unknown BBS", "Unknown", "Sysop", ""})},
        {"empty path keeps the old one", "1\rS",
         crlf({"C:\\Internet\\Velm\\", "Unknown BBS", "Unknown", "Sysop", ""})},
        {"wrong path asked again", "1/srv/nothing\rx/srv/velm\rS",
         crlf({"/srv/velm/", "Unknown BBS", "Unknown", "Sysop", ""})},
        // Typed relative to where the setup runs (/srv/glombery/), stored
        // absolute: the door reads it from its own directory.
        {"relative path", "1../velm\rS",
         crlf({"/srv/velm/", "Unknown BBS", "Unknown", "Sysop", ""})},
        {"relative path with dot steps", "1./../velm/.\rS",
         crlf({"/srv/velm/", "Unknown BBS", "Unknown", "Sysop", ""})},
        {"relative path below", "1host\rS",
         crlf({"/srv/glombery/host/", "Unknown BBS", "Unknown", "Sysop", ""})},
    };
    // Worked cases: Enter alone saves, since S is the prompt's default. "3\r\rs" empties both real
    // names, and a lower-case s saves too. A lone space is kept as a first name, but as a handle
    // it clears the field.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetupFixture f;
        // The base for the relative answers: "../velm" resolves to /srv/velm/, "./../velm/." loses
        // its dot steps to the same, and "host" resolves to /srv/glombery/host/.
        f.st.current_dir = "/srv/glombery/";
        // Only these two directories hold VELM.EXE. The wrong-path case types /srv/nothing, then
        // "x" passes the more prompt before the second answer.
        f.put("/srv/velm/VELM.EXE", "");
        f.put("/srv/glombery/host/VELM.EXE", "");
        f.type(c.keys);
        config_editor(f.st);
        EXPECT_EQ(c.cfg, f.file("GLOMBERY.CFG"));
        // No typed key is left unread, so the editor neither stopped early nor asked for more keys
        // than each case gives.
        EXPECT_TRUE(f.pc.keyboard.keys.empty());
    }
}

TEST(ConfigEditor, RefusesADirectoryWithoutTheHostProgram) {
    SetupFixture f;
    f.type("1/srv/nothing\r");
    auto end = f.run([&] { config_editor(f.st); });
    ASSERT_TRUE(end);   // waiting at the more prompt
    EXPECT_TRUE(f.shows("Path to VELM files (EX C:\\Internet\\Velm\\)? /srv/nothing\n"
                        "That is NOT VELM's dir!  \"VELM.EXE\" not found!\n<MoRE>"));
}

// A path typed short (relative) may be long once made absolute; the file
// keeps 255 characters of a line, so a longer one is refused, not stored
// for the door to read cut.
TEST(ConfigEditor, RefusesADirectoryTooLongForTheFile) {
    // The typed path is 120 + 1 + 120 + 5 = 246 characters. Made absolute under /srv/glombery/ (14
    // characters), with the separator added, it becomes 261, over the 255 the file keeps.
    const std::string deep = std::string(120, 'd') + "/" + std::string(120, 'e') + "/velm";
    // With go_on false the run stops at the refusal. With go_on true the same refusal is passed
    // with "x", and a valid directory is typed to show the editor asks again rather than leaving.
    for (bool go_on : {false, true}) {
        SCOPED_TRACE(go_on);
        SetupFixture f;
        f.st.current_dir = "/srv/glombery/";
        f.put("/srv/glombery/" + deep + "/VELM.EXE", "");
        f.put("/srv/velm/VELM.EXE", "");
        f.type("1" + deep + "\r");
        if (!go_on) {
            auto end = f.run([&] { config_editor(f.st); });
            ASSERT_TRUE(end);   // waiting at the more prompt
            EXPECT_TRUE(f.shows("That path is too long: GLOMBERY.CFG keeps 255 characters of it.\n<MoRE>"))
                << f.screen();
            continue;
        }
        f.type("x/srv/velm\rS");
        config_editor(f.st);
        EXPECT_EQ(crlf({"/srv/velm/", "Unknown BBS", "Unknown", "Sysop", ""}), f.file("GLOMBERY.CFG"));
    }
}

// The keyboard gives letters past ASCII as code page 437 bytes; the
// directory is named in UTF-8 on the disk, and shown as the screen draws it.
TEST(ConfigEditor, APathWithLettersPastAsciiNamesTheDirectory) {
    SetupFixture f;
    // The directory names here are UTF-8 byte sequences, while the typed path uses the keyboard's
    // single byte. The stored host_dir must carry the disk's UTF-8 form.
    f.st.current_dir = "/srv/b\xC3\xB6rse/glombery/";     // UTF-8, as the system gives it
    f.put("/srv/Z\xC3\xBCrich/velm/VELM.EXE", "");
    f.put("/srv/b\xC3\xB6rse/velm/VELM.EXE", "");
    // Each run ends with E, which leaves the file alone but keeps host_dir in f.st, so each pair
    // is checked on the state right after its answer. The relative answer is resolved against the
    // UTF-8 current_dir, and its bytes pass through unchanged.
    for (const auto& [typed, stored] : {std::pair<std::string, std::string>{"/srv/Z\x81rich/velm", "/srv/Z\xC3\xBCrich/velm/"},
                                        {"../velm", "/srv/b\xC3\xB6rse/velm/"}}) {
        SCOPED_TRACE(typed);
        f.type("1" + typed + "\rE");
        config_editor(f.st);
        EXPECT_EQ(stored, f.st.config.host_dir);
    }
    // The last run saves what the loop left, so the file holds the second answer, and the menu
    // redraw shows that path converted back to the screen's byte.
    f.type("S");
    config_editor(f.st);
    EXPECT_EQ(crlf({"/srv/b\xC3\xB6rse/velm/", "Unknown BBS", "Unknown", "Sysop", ""}), f.file("GLOMBERY.CFG"));
    EXPECT_TRUE(f.shows("(1) Path to VELM:  /srv/b\x94rse/velm/\n")) << f.screen();
    EXPECT_TRUE(f.shows("    Path to IGM:   /bbs/glombery/\n")) << f.screen();
}

// E returns without writing: no file is created, yet the BBS name typed stays in f.st while the
// host directory keeps its default.
TEST(ConfigEditor, ExitWithoutSaveWritesNothingButKeepsTheEdits) {
    SetupFixture f;
    f.type("2Pine Board\rE");
    config_editor(f.st);
    EXPECT_FALSE(f.exists("GLOMBERY.CFG"));
    EXPECT_EQ("Pine Board", f.st.config.bbs_name);
    EXPECT_EQ("C:\\Internet\\Velm\\", f.st.config.host_dir);
}

TEST(ConfigEditor, StartsFromTheFileAndShowsIt) {
    SetupFixture f;
    // Only three lines, one ended by a bare LF. The two missing lines read as empty, so the handle
    // row shows nothing after its label.
    f.put("GLOMBERY.CFG", "/srv/velm/\nPine Board\r\nAda\n");   // three lines, bare LF too
    f.type("E");
    config_editor(f.st);
    EXPECT_EQ(
        "\n"
        "The Forest Glombery IGM Setup v1.00\n"
        "    Configuration Menu:\n"
        "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-\n"
        "(1) Path to VELM:  /srv/velm/\n"
        "    Path to IGM:   /bbs/glombery/\n"
        "(2) BBS/web-site name:  Pine Board\n"
        "(3) Sysop's real name:  Ada\n"
        "(4) Sysop's handle:\n"
        "(S)ave Changes and Exit\n"
        "(E)xit without save\n"
        "\n"
        "  Enter Letter/number wanted (Example: S for Save).\n"
        "\n"
        "  Your choice [S]>>>---> E\n",
        f.screen());

    // A second run on the same state saves. The file is rewritten as five CRLF lines, the two
    // absent ones empty.
    f.type("S");
    config_editor(f.st);
    EXPECT_EQ(crlf({"/srv/velm/", "Pine Board", "Ada", "", ""}), f.file("GLOMBERY.CFG"));
}

TEST(ConfigEditor, ShowsAHandleEndingInABacktickWithoutIt) {
    SetupFixture f;
    f.put("GLOMBERY.CFG", crlf({"/srv/velm/", "B", "F", "L", "`%Boss`"}));
    f.type("E");
    config_editor(f.st);
    // The stored handle keeps its colour code and backticks, but the menu shows only the text
    // Boss.
    EXPECT_TRUE(f.shows("\n(4) Sysop's handle:     Boss\n"));
}

// Each case picks one menu entry and types no more than its first answer, so the run stops at the
// next prompt. "3Ada\r" stops at the last-name question after the first-name one.
TEST(ConfigEditor, AsksNamesWithTheirPrompts) {
    // Each run stops waiting at the last prompt typed into.
    const struct {
        const char* keys;
        const char* shown;
    } cases[] = {
        {"3Ada\r", "\n\nWhat is your REAL FIRST name? Ada\nWhat is your REAL LAST name?\n"},
        {"2", "\n\nWhat is your BBS's name?\n"},
        {"4",
         "\n\nTo clear this field, just press enter .  This name will\n"
         "be shown at start up instead of your real name.  Feel\n"
         "free to use VELM Color codes, they do work here.\n"
         "What is your HANDLE?\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        SetupFixture f;
        f.type(c.keys);
        auto end = f.run([&] { config_editor(f.st); });
        ASSERT_TRUE(end);
        // The menu echoes the chosen key after the choice prompt, and the name prompts follow it.
        EXPECT_TRUE(f.shows(std::string("Your choice [S]>>>---> ") + c.keys[0] + c.shown))
            << f.screen();
    }
}

// A door on another node is reading GLOMBERY.CFG (its lock is there): the
// save waits for it, then writes under the lock and gives it back.
TEST(ConfigEditor, TheSaveWaitsForADoorReadingTheFile) {
    SetupFixture f;
    f.put("GLOMBERY.CFG", crlf({"C:\\Internet\\Velm\\", "Old Name", "Old", "Oak", ""}));
    // An existing GLOMBERY.CFX stands for another node's lock on the configuration.
    f.put("GLOMBERY.CFX", "");
    bool read_done = false;
    // This callback plays the door. When it runs, the file must still hold the old lines, showing
    // the save has not written while the lock was there. Removing the lock then lets the save go
    // on.
    f.pc.later([&] {
        // The door still reads the old lines, then lets go.
        EXPECT_EQ(crlf({"C:\\Internet\\Velm\\", "Old Name", "Old", "Oak", ""}), f.file("GLOMBERY.CFG"));
        f.pc.files.remove("GLOMBERY.CFX");
        read_done = true;
    });
    f.type("2The Hollow\rS");
    config_editor(f.st);
    // The save ran the callback before it finished, so it waited on the lock rather than writing
    // through it.
    EXPECT_TRUE(read_done);
    EXPECT_EQ(crlf({"C:\\Internet\\Velm\\", "The Hollow", "Old", "Oak", ""}), f.file("GLOMBERY.CFG"));
    // After writing, the save took its own lock away again, leaving no GLOMBERY.CFX behind.
    EXPECT_FALSE(f.pc.files.exists("GLOMBERY.CFX"));
}

TEST(ConfigEditor, AFailedWriteEndsTheProgramWithTheErrorNumber) {
    SetupFixture f;
    // Writes to GLOMBERY.CFG fail in the fixture, so S cannot save.
    f.pc.files.failing_writes.insert("GLOMBERY.CFG");
    f.type("S");
    auto end = f.run([&] { config_editor(f.st); });
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->runtime_error);
    // The failed write ends the program as a run-time error carrying the DOS write error code, not
    // as a message in the menu.
    EXPECT_EQ(platform::DOS_WRITE_ERROR, end->code);
}

}  // namespace
}  // namespace setup
