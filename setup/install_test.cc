/*
 * Tests of install, uninstall and the per-node file cleanup against the fixture's in-memory files.
 * The Installation fixture gives a configuration pointing at /velm/, the host program there and
 * one line of news. Each test checks the bytes of 3RDPARTY.DAT and the news afterwards, the screen
 * text, and, where a host file cannot be written, that nothing changed at all. File names match
 * regardless of case: the news is put as LogNow.txt and written as LOGNOW.TXT, and unwritable
 * paths are given in upper case.
 */
#include "setup/install.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/runtime.h"
#include "setup/testing/setup_fixture.h"

namespace setup {
namespace {

using testing::crlf;
using testing::SetupFixture;

// The run line install_module writes: the fixture's program directory, the program name, then "
// *".
const std::string RUN_LINE = "/bbs/glombery/GLOMBERY.EXE *";
// The module's title with its colour codes. Install writes it as the description line, and node
// files are recognised by it.
const std::string DESCRIPTION = "`$T`%he `$F`!orest `$G`%lombery `%v2.00";
// The separator line the news gets after each announcement.
const std::string NEWS_SEPARATOR = "`.                                `2-`0=`2-`0=`2-`0=`2-";
const std::string NEWS_INSTALLED =
    "`0  `0A rustic, old `#Forest Glombery `0was discovered outside of Town today.";
const std::string NEWS_UNINSTALLED = "`0  `0The mysterious `%Forest Glombery `0has vanished!`0.";

// A host directory with its program and news, and a configuration that
// points at it.
struct Installation : SetupFixture {
    // The configuration's five lines: host directory, BBS name, real first name, real last name
    // and an empty handle. VELM.EXE only has to exist for the directory to be accepted.
    Installation() {
        put("GLOMBERY.CFG", crlf({"/velm/", "Pine Board", "Ada", "Lane", ""}));
        put("/velm/VELM.EXE", "MZ");
        put("/velm/LogNow.txt", crlf({"`2 Old news."}));
    }
    std::string list() { return file("/velm/3RDPARTY.DAT"); }
    std::string news() { return file("/velm/LogNow.txt"); }
};

TEST(InstallModule, AddsTheEntryAndTheAnnouncement) {
    const struct {
        const char* name;
        std::string list_before;    // empty: no file
        std::string list_after;
    } cases[] = {
        {"no list yet", "", crlf({RUN_LINE, DESCRIPTION})},
        {"after other modules", crlf({"C:\\OTHER\\A.EXE", "Other place"}),
         crlf({"C:\\OTHER\\A.EXE", "Other place", RUN_LINE, DESCRIPTION})},
        {"last line without its end", "C:\\OTHER\\A.EXE\r\nOther place",
         crlf({"C:\\OTHER\\A.EXE", "Other place", RUN_LINE, DESCRIPTION})},
        // Before the end-of-file mark, where reading the list stops: an
        // entry after it could never be found again.
        {"a list ended by Ctrl-Z", crlf({"C:\\OTHER\\A.EXE", "Other place"}) + "\x1A",
         crlf({"C:\\OTHER\\A.EXE", "Other place", RUN_LINE, DESCRIPTION})},
        {"Ctrl-Z after a line without its end", "C:\\OTHER\\A.EXE\r\nOther place\x1A",
         crlf({"C:\\OTHER\\A.EXE", "Other place", RUN_LINE, DESCRIPTION})},
        // A mark that a later module's lines follow is not the list's end:
        // those lines are someone's, and stay; the entry goes after them.
        {"a later module after a Ctrl-Z",
         crlf({"C:\\OTHER\\A.EXE", "Other place"}) + "\x1A" + crlf({"C:\\LATER\\B.EXE", "Later place"}),
         crlf({"C:\\OTHER\\A.EXE", "Other place"}) + "\x1A" +
             crlf({"C:\\LATER\\B.EXE", "Later place", RUN_LINE, DESCRIPTION})},
    };
    // Every case adds the same two lines at the list's end. A last line without its end gets CRLF
    // first. A Ctrl-Z that ends the file is dropped, so the entry is not hidden behind it. A
    // Ctrl-Z followed by another module's lines stays in place, and the entry goes after those
    // lines.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Installation f;
        // Nothing is put for the first case, so install must create the list rather than append to
        // it.
        if (!c.list_before.empty()) f.put("/velm/3RDPARTY.DAT", c.list_before);
        // The single key answers the closing more prompt.
        f.type("x");
        install_module(f.st);
        EXPECT_EQ(c.list_after, f.list());
        EXPECT_EQ(crlf({"`2 Old news.", NEWS_INSTALLED, NEWS_SEPARATOR}), f.news());
        // The screen shows the coded lines without their colour codes.
        EXPECT_EQ(
            "\n\n"
            "  Adding Forest Glombery IGM entry lines to 3rdparty.dat ...\n"
            "\n"
            "  Adding Announcement to VELM's Daily Log...\n"
            "\n"
            "  The Forest Glombery v2.00 Installation Finished!\n"
            "\n"
            "<MoRE>\n",
            f.screen());
    }
}

// The host's news grows all day: the announcement goes after its last line
// with no more than its end read, wherever that end is.
TEST(InstallModule, AnnouncesAfterALongNewsReadingOnlyItsEnd) {
    // Each line is 26 characters plus CRLF, 28 bytes, so the day's news is 560,000 bytes. The
    // check at the end of the loop requires fewer than 4096 of them to be read.
    const std::string day = crlf(std::vector<std::string>(20000, "`2 A long day's news line."));
    const struct {
        const char* name;
        std::string news_before;
        // Worked cases: a cut last line gets CRLF; a final Ctrl-Z is dropped; a Ctrl-Z followed by
        // 127 'z' is kept with the z's, and CRLF is added after them.
        std::string news_kept;      // what stands before the announcement
    } cases[] = {
        {"whole lines", day, day},
        {"last line without its end", day + "`2 cut", day + "`2 cut\r\n"},
        {"ended by Ctrl-Z", day + "\x1A", day},
        {"Ctrl-Z after a line without its end", day + "`2 cut\x1A", day + "`2 cut\r\n"},
        // A mark that text follows is not the end: that text is kept.
        {"Ctrl-Z then text in the end window after a line end",
         day + "\x1A" + std::string(127, 'z'), day + "\x1A" + std::string(127, 'z') + "\r\n"},
        {"Ctrl-Z then text in the end window after a cut line",
         day + "`2 cut\x1A" + std::string(127, 'z'), day + "`2 cut\x1A" + std::string(127, 'z') + "\r\n"},
        {"a short file", "`2 x", "`2 x\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Installation f;
        f.put("/velm/LogNow.txt", c.news_before);
        f.type("x");
        install_module(f.st);
        EXPECT_EQ(c.news_kept + crlf({NEWS_INSTALLED, NEWS_SEPARATOR}), f.news());
        EXPECT_LT(f.pc.files.bytes_read, 4096u);
    }
}

// Without the host's news the entry is still written, the news file is not created, and the screen
// says the announcement could not be written.
TEST(InstallModule, WithoutTheHostNewsSaysSoAndCreatesNone) {
    Installation f;
    f.pc.files.files.erase("/velm/LogNow.txt");
    f.type("x");
    install_module(f.st);
    EXPECT_EQ(crlf({RUN_LINE, DESCRIPTION}), f.list());
    EXPECT_FALSE(f.exists("/velm/LOGNOW.TXT"));
    EXPECT_TRUE(f.shows("  Adding Announcement to VELM's Daily Log...\n"
                        "/velm/LOGNOW.TXT file not found.\n"
                        "Could not write Announcement that this IGM was installed.\n"));
}

// Install writes nothing it cannot finish, and says why.
TEST(InstallModule, RefusesWhatItCannotFinish) {
    // Each case must leave every file as it was and print its reason, then wait at the more
    // prompt. No case may print the finished message.
    const struct {
        const char* name;
        const char* cfg;            // nullptr: no configuration
        std::string list_before;    // empty: no list
        const char* says;
    } cases[] = {
        {"no configuration", nullptr, "",
         "There is no GLOMBERY.CFG here yet: nothing was installed.\n"
         "Choose Configure first, give VELM's directory and save with S.\n"},
        {"the configuration's directory is not VELM's", "/srv/empty/", "",
         "GLOMBERY.CFG names /srv/empty/ as VELM's directory,\n"
         "but VELM.EXE is not there: nothing was installed.\n"
         "Choose Configure and give VELM's directory.\n"},
        {"the default Windows path was saved", "C:\\Internet\\Velm\\", "",
         "GLOMBERY.CFG names C:\\Internet\\Velm\\ as VELM's directory,\n"},
        // The path as the disk names it (UTF-8), shown in the screen's glyphs.
        {"a directory named in UTF-8", "/srv/b\xC3\xB6rse/", "",
         "GLOMBERY.CFG names /srv/b\x94rse/ as VELM's directory,\n"},
        {"already installed", "/velm/", crlf({"A", RUN_LINE, DESCRIPTION}),
         "The Forest Glombery is already in VELM's list of extra places,\n"
         "/velm/3RDPARTY.DAT: nothing was added.\n"
         "To install it from here instead, choose Uninstall first.\n"},
        {"installed from elsewhere, entry edited by hand", "/velm/",
         crlf({"/old/place/glombery.exe *", "The Forest Glombery"}),
         "\n/velm/3RDPARTY.DAT: nothing was added.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Installation f;
        f.pc.files.files.erase("GLOMBERY.CFG");
        if (c.cfg) f.put("GLOMBERY.CFG", crlf({c.cfg, "Pine Board", "Ada", "Lane", ""}));
        if (!c.list_before.empty()) f.put("/velm/3RDPARTY.DAT", c.list_before);
        // A snapshot of every file. Comparing it after the run proves install wrote nothing, not
        // even the news.
        const auto before = f.pc.files.files;
        f.type("x");
        install_module(f.st);
        EXPECT_EQ(before, f.pc.files.files);
        EXPECT_TRUE(f.shows(c.says)) << f.screen();
        EXPECT_FALSE(f.shows("Installation Finished!"));
        EXPECT_TRUE(f.shows("<MoRE>"));
    }
}

// Uninstall removes only the run and description lines and copies every other byte back. The
// description is matched after colour codes are stripped and the text is upper-cased, so "`2The
// `4Forest `5Glombery `1V2.00 at last" is found. Both lines of each of two installs go.
TEST(UninstallModule, TakesOutOnlyTheModulesLines) {
    const struct {
        const char* name;
        std::string list_before;
        std::string list_after;
        const char* report;
    } cases[] = {
        {"other modules keep their order",
         crlf({"/doors/a/A.EXE *", "Place A", RUN_LINE, DESCRIPTION, "/doors/b/B.EXE *", "Place B"}),
         crlf({"/doors/a/A.EXE *", "Place A", "/doors/b/B.EXE *", "Place B"}), "Done!"},
        {"hand-written lower case and other colours",
         crlf({"/doors/a/A.EXE *", "/bbs/GlomBery/glombery.exe *",
               "`2The `4Forest `5Glombery `1V2.00 at last", "Place A"}),
         crlf({"/doors/a/A.EXE *", "Place A"}), "Done!"},
        {"two installs", crlf({RUN_LINE, DESCRIPTION, "Z", RUN_LINE, DESCRIPTION}), crlf({"Z"}),
         "Done!"},
        // Other modules' lines are copied byte for byte, line ends and all.
        {"lines with bare LF, a long line kept whole",
         "A\n" + RUN_LINE + "\n" + DESCRIPTION + "\n" + std::string(300, 'L') + "\n",
         "A\n" + std::string(300, 'L') + "\n", "Done!"},
        {"a bare CR inside a line, no line end at the last",
         "A\rstill A\r\n" + RUN_LINE + "\r\n" + DESCRIPTION + "\r\nB", "A\rstill A\r\nB",
         "Done!"},
        {"lines after a Ctrl-Z",
         crlf({"A", RUN_LINE, DESCRIPTION}) + "\x1A" + crlf({"after the mark", "\x01\xFF binary"}),
         crlf({"A"}) + "\x1A" + crlf({"after the mark", "\x01\xFF binary"}), "Done!"},
        {"our lines after a Ctrl-Z are found too",
         crlf({"A"}) + "\x1A" + crlf({RUN_LINE, DESCRIPTION}), crlf({"A"}) + "\x1A", "Done!"},
        {"run line without its description", crlf({"A", RUN_LINE, "B"}),
         crlf({"A", RUN_LINE, "B"}), "Small Error:The description was not found."},
        {"no run line", crlf({"A", DESCRIPTION}), crlf({"A", DESCRIPTION}),
         "My run lines were not found in  3RDPARTY.DAT.\n"
         "If you use an IGM expander, please use it to remove me from its files."},
        {"run line with a backslash is not ours", crlf({"C:\\GLOM\\GLOMBERY.EXE *", DESCRIPTION}),
         crlf({"C:\\GLOM\\GLOMBERY.EXE *", DESCRIPTION}), "My run lines were not found"},
    };
    // Uninstall reaches the announcement and the node-file search in every case, even when its
    // lines were not found.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Installation f;
        f.put("/velm/3RDPARTY.DAT", c.list_before);
        f.type("x");
        uninstall_module(f.st);
        EXPECT_EQ(c.list_after, f.list());
        EXPECT_TRUE(f.shows(std::string("Removing GLOMBERY from 3RDPARTY.DAT...\n") + c.report))
            << f.screen();
        EXPECT_EQ(crlf({"`2 Old news.", NEWS_UNINSTALLED, NEWS_SEPARATOR}), f.news());
        // The work file is deleted whether or not it replaced the list.
        EXPECT_FALSE(f.exists("/velm/Checking.$av"));
        EXPECT_TRUE(f.shows("Please be patient!\nDone!\n<MoRE>\n"));
    }
}

// The list is replaced by renaming the work file over it. The operation log records no removal of
// the old list, so there is no moment when the host has none.
TEST(UninstallModule, ReplacesTheListInOneStep) {
    Installation f;
    f.put("/velm/3RDPARTY.DAT", crlf({"A", RUN_LINE, DESCRIPTION}));
    f.type("x");
    uninstall_module(f.st);
    EXPECT_EQ(crlf({"A"}), f.list());
    // The old list is never deleted before the new one takes its place.
    const auto& log = f.pc.files.log;
    EXPECT_EQ(log.end(), std::find(log.begin(), log.end(), "remove /velm/3RDPARTY.DAT"));
    EXPECT_NE(log.end(), std::find(log.begin(), log.end(),
                                   "rename /velm/Checking.$av /velm/3RDPARTY.DAT"));
}

// A list this user may not write is not replaced by a work file of this
// user's (which would take it from its owner): the uninstall stops with the
// run-time error, the list as it was and no work file left.
TEST(UninstallModule, AListItMayNotWriteIsLeftAlone) {
    Installation f;
    const std::string list = crlf({"A", RUN_LINE, DESCRIPTION});
    f.put("/velm/3RDPARTY.DAT", list);
    // The unwritable path is given in upper case; the fixture matches it against the lower-case
    // name uninstall uses.
    f.pc.files.failing_writes.insert("/VELM/3RDPARTY.DAT");
    f.type("x");
    // run_program catches the run-time error that ends the program, so the test can inspect its
    // code and detail.
    const platform::ProgramEnd end = platform::run_program(f.pc.os.runtime, [&] { uninstall_module(f.st); });
    EXPECT_TRUE(end.runtime_error);
    EXPECT_EQ(platform::DOS_WRITE_ERROR, end.code);
    // The error detail names the list as the code builds it from host_dir.
    EXPECT_NE(std::string::npos, end.detail.find("/velm/3RDPARTY.DAT")) << end.detail;
    // The writability check comes before the work file is written, so the list is untouched and no
    // work file is left.
    EXPECT_EQ(list, f.list());
    EXPECT_FALSE(f.exists("/velm/Checking.$av"));
    EXPECT_FALSE(f.shows("Done!"));
}

// A host file install or uninstall may not write stops it before it has
// changed anything: never listed without the news, nor the news without the
// list.
TEST(InstallAndUninstall, AHostFileTheyMayNotWriteStopsThemBeforeAnyChange) {
    // For install, both the list and the news are checked before the first append. For uninstall,
    // the news is checked before the list is touched.
    const struct {
        const char* name;
        bool install;
        const char* unwritable;
    } cases[] = {
        {"install, news", true, "/VELM/LOGNOW.TXT"},
        {"install, list", true, "/VELM/3RDPARTY.DAT"},
        {"uninstall, news", false, "/VELM/LOGNOW.TXT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Installation f;
        const std::string list = c.install ? crlf({"A"}) : crlf({"A", RUN_LINE, DESCRIPTION});
        f.put("/velm/3RDPARTY.DAT", list);
        const std::string news = f.news();
        f.pc.files.failing_writes.insert(c.unwritable);
        f.type("x");
        const platform::ProgramEnd end = platform::run_program(f.pc.os.runtime, [&] {
            if (c.install) install_module(f.st);
            else uninstall_module(f.st);
        });
        EXPECT_TRUE(end.runtime_error);
        // The detail must start with the unwritable path. Upper-casing it makes the comparison
        // independent of how the name was written.
        EXPECT_EQ(0u, f.pc.files.upper(end.detail).rfind(c.unwritable, 0)) << end.detail;
        EXPECT_EQ(list, f.list());
        EXPECT_EQ(news, f.news());
        EXPECT_FALSE(f.exists("/velm/Checking.$av"));
    }
}

// Two x keys answer the two more prompts. The second run finds no run line and says so, but still
// announces again, so the news holds two uninstall announcements.
TEST(UninstallModule, TwiceFindsNothingTheSecondTime) {
    Installation f;
    f.put("/velm/3RDPARTY.DAT", crlf({"A", RUN_LINE, DESCRIPTION}));
    f.type("xx");
    uninstall_module(f.st);
    uninstall_module(f.st);
    EXPECT_EQ(crlf({"A"}), f.list());
    EXPECT_TRUE(f.shows("Removing GLOMBERY from 3RDPARTY.DAT...\n"
                        "My run lines were not found in  3RDPARTY.DAT.\n"));
    EXPECT_EQ(crlf({"`2 Old news.", NEWS_UNINSTALLED, NEWS_SEPARATOR, NEWS_UNINSTALLED,
                    NEWS_SEPARATOR}),
              f.news());
}

// Without a list, uninstall reports the missing run lines and returns before writing a work file.
// Without the news, it prints the same message install uses. GLOM.1 is still deleted, since its
// first line is the title.
TEST(UninstallModule, GoesOnWhenAHostFileIsMissing) {
    // No list: reported, nothing created. No news: said so, none created.
    Installation f;
    f.pc.files.files.erase("/velm/LogNow.txt");
    f.put("/velm/GLOM.1", crlf({DESCRIPTION}));
    f.type("x");
    uninstall_module(f.st);
    EXPECT_FALSE(f.exists("/velm/3RDPARTY.DAT"));
    EXPECT_FALSE(f.exists("/velm/Checking.$av"));
    EXPECT_FALSE(f.exists("/velm/LOGNOW.TXT"));
    EXPECT_FALSE(f.exists("/velm/GLOM.1"));
    EXPECT_EQ(
        "\n\n"
        "Un-installing GLOMBERY...\n"
        "Removing GLOMBERY from 3RDPARTY.DAT...\n"
        "My run lines were not found in  3RDPARTY.DAT.\n"
        "If you use an IGM expander, please use it to remove me from its files.\n"
        "/velm/LOGNOW.TXT file not found.\n"
        "Could not write Announcement that this IGM was installed.\n"
        "Searching for any GLOM.? files needing to be removed...\n"
        "Please be patient!\n"
        "Done!\n"
        "<MoRE>\n",
        f.screen());
}

// Without a configuration, the sysop is asked for the directory at once. With one naming a
// directory without VELM.EXE, the not-validated line comes first. In both, Enter gives back the
// old directory and uninstall stops with the list untouched.
TEST(UninstallModule, AsksForTheHostDirectoryWhenItIsNotKnownOrWrong) {
    const struct {
        const char* name;
        const char* cfg;        // nullptr: no configuration
        const char* keys;
        bool removed;
    } cases[] = {
        {"no configuration, directory given", nullptr, "/velm\rx", true},
        {"no configuration, enter", nullptr, "\r", false},
        {"wrong directory, directory given", "/old/\r\n", "/velm/\rx", true},
        {"wrong directory, enter", "/old/\r\n", "\r", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Installation f;
        if (c.cfg)
            f.put("GLOMBERY.CFG", c.cfg);
        else
            f.pc.files.files.erase("GLOMBERY.CFG");
        f.put("/velm/3RDPARTY.DAT", crlf({RUN_LINE, DESCRIPTION}));
        f.type(c.keys);
        uninstall_module(f.st);
        EXPECT_EQ(c.removed ? "" : crlf({RUN_LINE, DESCRIPTION}), f.list());
        EXPECT_EQ(c.cfg != nullptr,
                  f.shows("The VELM path was NOT validated.  Please enter the real path.\n"));
        // Every key was read: a typed directory is followed by "x" for the more prompt. After
        // Enter no more prompt is shown, since uninstall returned before it.
        EXPECT_TRUE(f.pc.keyboard.keys.empty());
    }
}

// Only files named GLOM.0 to GLOM.150 whose first line contains the coded title are deleted. The
// title on a second line, or without its codes, does not count. glom.7 matches despite its case
// and the "x" before the title. GLOM.151 is past the range. GLOM.007 is never built from the node
// numbers, which have no leading zeros.
TEST(RemoveNodeFiles, DeletesOnlyFilesCarryingTheTitle) {
    Installation f;
    const struct {
        const char* name;
        std::string contents;
        bool deleted;
    } files[] = {
        {"/velm/GLOM.0", crlf({DESCRIPTION, "more"}), true},
        {"/velm/GLOM.3", crlf({"Someone else's file", DESCRIPTION}), false},
        {"/velm/glom.7", "x" + DESCRIPTION, true},
        {"/velm/GLOM.42", crlf({"The Forest Glombery v2.00"}), false},     // no codes: not the title
        {"/velm/GLOM.150", DESCRIPTION, true},
        {"/velm/GLOM.151", crlf({DESCRIPTION}), false},
        {"/velm/GLOM.007", crlf({DESCRIPTION}), false},
    };
    for (const auto& file : files) f.put(file.name, file.contents);
    // remove_node_files reads no configuration, so the host directory is set directly.
    f.st.config.host_dir = "/velm/";
    remove_node_files(f.st);
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        EXPECT_EQ(!file.deleted, f.exists(file.name));
    }
    // Only the search lines appear; nothing is printed for each deleted file.
    EXPECT_EQ("Searching for any GLOM.? files needing to be removed...\nPlease be patient!\n",
              f.screen());
}

}  // namespace
}  // namespace setup
