/*
 * Tests the reset and the main menu's creation of the date file against a fixture with a fake
 * clock, files and keyboard. Keys are queued with type before each call, and the screen is
 * compared as plain text with its colour codes gone. A call that ends the program is wrapped in
 * run, which hands back how it ended.
 */
#include "setup/reset.h"

#include <gtest/gtest.h>

#include "setup/setup_menu.h"
#include "setup/testing/setup_fixture.h"

namespace setup {
namespace {

using testing::crlf;
using testing::SetupFixture;

// The tests expect a GLOM file whose content is this line to be removed by the reset, while one
// with other content stays.
const std::string TITLE_LINE = "`$T`%he `$F`!orest `$G`%lombery `%v2.00";

// 2026-12-12 (the fake clock's day): year 07EAh, month 12, day 12.
const std::string TODAY_RECORD("\xEA\x07\x0C\x00\x0C\x00", 6);
const std::string OLD_RECORD("\xD3\x07\x05\x00\x09\x00", 6);   // 2003-05-09

// Configuration naming /velm/ as the host directory, an old date, a day's callers and two node
// files: one written by the module, one not.
struct ResetFixture : SetupFixture {
    ResetFixture() {
        put("GLOMBERY.CFG", crlf({"/velm/", "B", "F", "L", ""}));
        put("GB2TIME.DAT", OLD_RECORD);
        put("BERY2.DAT", "callers of the day");
        put("/velm/GLOM.2", crlf({TITLE_LINE}));
        put("/velm/GLOM.3", crlf({"not ours"}));
    }
};

TEST(ResetModule, EscLeavesEverythingAsItWas) {
    ResetFixture f;
    f.type(std::string("\0\xC8\x1b", 3));     // codes outside 1-126 are skipped
    reset_module(f.st);
    EXPECT_EQ(OLD_RECORD, f.file("GB2TIME.DAT"));
    EXPECT_TRUE(f.exists("/velm/GLOM.2"));
    EXPECT_EQ(
        "\n\n"
        "This will reset all attributes of this IGM except configuration!\n"
        "Press ESC to abort, any Other key to start.\n",
        f.screen());
}

TEST(ResetModule, AnotherKeyWritesTodayAndRemovesTheNodeFiles) {
    ResetFixture f;
    // 'r' starts the reset and 'x' answers the closing <MoRE> prompt.
    f.type("rx");
    reset_module(f.st);
    EXPECT_EQ(TODAY_RECORD, f.file("GB2TIME.DAT"));
    EXPECT_FALSE(f.exists("/velm/GLOM.2"));
    EXPECT_TRUE(f.exists("/velm/GLOM.3"));
    EXPECT_EQ("callers of the day", f.file("BERY2.DAT"));
    // Reading the configuration to find the host directory leaves the file byte for byte as it
    // was.
    EXPECT_EQ(crlf({"/velm/", "B", "F", "L", ""}), f.file("GLOMBERY.CFG"));
    EXPECT_EQ(
        "\n\n"
        "This will reset all attributes of this IGM except configuration!\n"
        "Press ESC to abort, any Other key to start.\n"
        "Resetting time and Other IGM data files...\n"
        "Searching for any GLOM.? files needing to be removed...\n"
        "Please be patient!\n"
        "\n"
        "The Forest Glombery IGM Reset process completed.\n"
        "\n"
        "<MoRE>\n",
        f.screen());
}

TEST(ResetModule, UsesTheHostDirectoryAlreadyKnown) {
    ResetFixture f;
    // A host directory already set means the configuration is not read, so /velm/ is never
    // searched.
    f.st.config.host_dir = "/other/";
    f.put("/other/GLOM.9", TITLE_LINE);
    f.type("rx");
    reset_module(f.st);
    EXPECT_FALSE(f.exists("/other/GLOM.9"));
    EXPECT_TRUE(f.exists("/velm/GLOM.2"));
}

TEST(ResetModule, AFileThatCannotBeWrittenEndsTheProgram) {
    ResetFixture f;
    // The write fails, the program ends, and run reports DOS's write error as a runtime error.
    f.pc.files.failing_writes.insert("GB2TIME.DAT");
    f.type("r");
    auto end = f.run([&] { reset_module(f.st); });
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->runtime_error);
    EXPECT_EQ(platform::DOS_WRITE_ERROR, end->code);
}

// On a full disk the date file is not left empty (which would stop every
// session of the door), and an empty one left before counts as missing.
TEST(SetupMainMenu, AFullDiskLeavesNoEmptyDateFile) {
    SetupFixture f;
    // 'q' leaves the menu at once; only the date file's creation writes anything here.
    f.pc.files.full = true;
    f.type("q");
    auto end = f.run([&] { setup_main_menu(f.st); });
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->runtime_error);
    EXPECT_FALSE(f.pc.files.exists("GB2TIME.DAT"));

    SetupFixture again;
    // An empty file left by an earlier full disk is rewritten with today's date.
    again.put("GB2TIME.DAT", "");
    again.type("q");
    setup_main_menu(again.st);
    EXPECT_EQ(TODAY_RECORD, again.file("GB2TIME.DAT"));
}

TEST(SetupMainMenu, CreatesTheDateFileOnlyWhenMissing) {
    const struct {
        const char* name;
        bool present;
        std::string after;
    } cases[] = {
        {"missing", false, TODAY_RECORD},
        {"present", true, OLD_RECORD},
    };
    // A missing file gets today's date, and a present one keeps its old record.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetupFixture f;
        if (c.present) f.put("GB2TIME.DAT", OLD_RECORD);
        f.type("q");
        setup_main_menu(f.st);
        EXPECT_EQ(c.after, f.file("GB2TIME.DAT"));
    }
}

}  // namespace
}  // namespace setup
