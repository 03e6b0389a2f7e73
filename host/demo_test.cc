/*
 * Checks the demo installation that write_demo lays out in fake files under /games, and the play
 * steps that run against it. DemoHost builds a fresh demo for each test, and its lines() reads any
 * text file back as a list of lines to compare. The tests cover the files and settings the door
 * needs, and the listing that show gives. They also cover the drop file that prepare_node writes
 * and a fairy carried through the drop file by settle_after_door. The last test checks the report
 * that describe_changes builds from two snapshots of the same character.
 */
#include "formats/demo.h"

#include <gtest/gtest.h>

#include "host/play.h"
#include "host/show.h"
#include "platform/dos_file.h"
#include "platform/testing/fake_files.h"

namespace host {
namespace {

struct DemoHost {
    platform::testing::FakeFiles files;
    Installation inst = installation("/games");
    DemoHost() { write_demo(files, inst); }
    std::vector<std::string> lines(const std::string& path) {
        std::vector<std::string> out;
        platform::TextReader r = platform::open_text(files, path);
        while (!r.eof()) out.push_back(r.read_line());
        return out;
    }
};

TEST(Demo, HostFilesTheDoorNeeds) {
    DemoHost h;
    EXPECT_EQ("/games/velm/", h.inst.host_dir);
    EXPECT_EQ("/games/glombery/", h.inst.module_dir);
    for (const char* name : {"VELM.EXE", "LogNow.txt", "NODE1.DAT", "MARRAGE.DAT", "MARBARD.DAT"})
        EXPECT_TRUE(h.files.exists("/games/velm/" + std::string(name))) << name;
    // The module's configuration must point at the host directory on its first line, and must have
    // exactly five lines.
    EXPECT_EQ("/games/velm/", h.lines("/games/glombery/GLOMBERY.CFG")[0]);
    EXPECT_EQ(5u, h.lines("/games/glombery/GLOMBERY.CFG").size());

    // Both sexes, a couple married to each other, one married to each
    // built-in spouse as the marriage files say.
    const std::vector<std::string> shown = show_installation(h.files, h.inst);
    std::string all;
    for (const std::string& l : shown) all += l + "\n";
    EXPECT_NE(std::string::npos, all.find("Bram             M   6   85/85     2,400      9     48,210      no    no    Quenna"))
        << all;
    EXPECT_NE(std::string::npos, all.find("Wren the Swift   F")) << all;
    EXPECT_NE(std::string::npos, all.find("Tobin Ironfoot")) << all;
    EXPECT_NE(std::string::npos, all.find("Dorrivask")) << all;
    EXPECT_NE(std::string::npos, all.find("The Demo Realm opens its gates for a new day.")) << all;
}

TEST(Play, DropFileForALocalCaller) {
    DemoHost h;
    // The drop file has fourteen lines; the "60" on its fifth line is the last argument passed
    // here.
    prepare_node(h.files, h.inst, 7, 1, 0, 60);
    const std::vector<std::string> want = {"1", "3", "1", "FAIRY NO", "60", "0", "Wren", "Willow",
                                           "0", "0", "0", "0", "0", "CLEAN MODE OFF"};
    EXPECT_EQ(want, h.lines("/games/velm/INFO.7"));
    EXPECT_TRUE(h.files.exists("/games/velm/NODE7.DAT"));
}

// A round trip through the drop file. Record 0 starts without a fairy, and the test rewrites
// INFO.1 as the door would, with FAIRY YES. settle_after_door then stores the fairy in the record,
// and the next prepare_node writes it back out on the fourth line.
TEST(Play, FairyTravelsThroughTheDropFile) {
    DemoHost h;
    prepare_node(h.files, h.inst, 1, 0, 0, 60);
    const Snapshot before = take_snapshot(h.files, h.inst, 0);
    // The door gave the caller a fairy and wrote the drop file back.
    platform::rewrite_text(h.files, "/games/velm/INFO.1",
                           {"0", "3", "1", "FAIRY YES", "52", "0", "BRAM", "BRAMBLE", "0", "0", "0"});
    settle_after_door(h.files, h.inst, 1, 0);
    const Snapshot after = take_snapshot(h.files, h.inst, 0);
    EXPECT_FALSE(before.fairy);
    EXPECT_TRUE(after.fairy);
    prepare_node(h.files, h.inst, 1, 0, 0, 60);
    EXPECT_EQ("FAIRY YES", h.lines("/games/velm/INFO.1")[3]);
}

// The report's column of values before the trip.
std::string report_column(std::string s) { return s + std::string(14 - s.size(), ' '); }

// The report names what the game names: Defense, and the horse as yes or
// no, as `show` does.
TEST(Play, DescribesWhatChanged) {
    DemoHost h;
    Snapshot before = take_snapshot(h.files, h.inst, 0);
    Snapshot after = before;
    after.player.gold = 2650;
    after.player.horse = 1;
    after.player.defence = before.player.defence + 3;
    after.has_daily = true;
    after.searches_left = 74;
    after.news = before.news + "`$ Bram `%met the `!Lost Warrior `@Jasmine `%at the Inn.`% \r\n";
    after.mail = "`0Hello\r\n";
    const std::vector<std::string> want = {
        "What changed for Bram:",
        "  Gold in hand        2,400         -> 2,650",
        "  Defense             " + report_column(std::to_string(before.player.defence)) + "-> " +
            std::to_string(before.player.defence + 3),
        "  Horse               no            -> yes",
        "  Searches left today -             -> 74",
        "",
        "New in the daily news:",
        "   Bram met the Lost Warrior Jasmine at the Inn. ",
        "",
        "New mail:",
        "  Hello",
    };
    EXPECT_EQ(want, describe_changes(before, after));
    // With no change the report keeps its heading, and this sentence is its second line.
    EXPECT_EQ("  no change to the character", describe_changes(before, before)[1]);
}

}  // namespace
}  // namespace host
