/*
 * Checks `visible` on single strings, then plants an escape sequence in a stored character's name
 * and in a news line and checks that the `show` table and the play report built from
 * `describe_changes` carry no raw ESC or BEL, only the `^X` forms.
 */
#include "host/sysop_text.h"

#include <gtest/gtest.h>

#include "formats/file_names.h"
#include "host/play.h"
#include "host/show.h"
#include "platform/dos_file.h"
#include "platform/testing/fake_files.h"

namespace host {
namespace {

TEST(Visible, ControlBytesCannotReachTheSysopsTerminal) {
    const struct { std::string in, out; } cases[] = {
        {"Bram", "Bram"},
        {"\x1b]0;owned\x07", "^[]0;owned^G"},          // a retitling sequence
        {"\x1b[2J", "^[[2J"},
        {"a\rb\nc\x7f", "a^Mb^Jc^?"},
        {std::string("x\0y", 3), "x^@y"},
        {"\x9b" "31m", "\u00A2" "31m"},                  // a C1 CSI is a code page 437 glyph
        {"Se\x84n", "Se\u00E4n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        const std::string got = visible(c.in);
        EXPECT_EQ(c.out, got);
        // Beyond the exact text, every output is checked for an ESC that could reach the terminal.
        EXPECT_EQ(std::string::npos, got.find('\x1b'));
    }
}

TEST(Visible, ShowAndThePlayReportNeverPrintAStoredNameRaw) {
    platform::testing::FakeFiles files;
    const Installation inst = installation("/bbs");
    write_demo(files, inst);
    const std::string players = inst.host_dir + formats::PLAYER_FILE;
    formats::PlayerRecord p = formats::decode_player(
        platform::read_record(files, players, formats::PLAYER_RECORD_SIZE, 2));
    // The snapshot is taken before the record is changed, so the report compares the planted name
    // against the old one.
    const Snapshot before = take_snapshot(files, inst, 2);
    p.name = "\x1b]0;owned\x07Tobin";
    p.gold += 10;
    platform::write_record(files, players, formats::PLAYER_RECORD_SIZE, 2, formats::encode_player(p));
    // The leading "`2" colour code is expected to be stripped, while the raw escapes are expected
    // back as `^[`.
    platform::append_text(files, inst.host_dir + "LogNow.txt", {"`2\x1b[2JNews\x1b[5m"});

    std::string all;
    for (const std::string& line : show_installation(files, inst)) all += line + "\n";
    for (const std::string& line : describe_changes(before, take_snapshot(files, inst, 2)))
        all += line + "\n";
    EXPECT_EQ(std::string::npos, all.find('\x1b'));
    EXPECT_EQ(std::string::npos, all.find('\x07'));
    // The planted name is 15 bytes, inside the 16-byte Name cell, so it appears in the table
    // uncut.
    EXPECT_NE(std::string::npos, all.find("^[]0;owned^GTobin"));     // the table and the report
    EXPECT_NE(std::string::npos, all.find("What changed for ^[]0;owned^GTobin:"));
    EXPECT_NE(std::string::npos, all.find("^[[2JNews^[[5m"));
    EXPECT_NE(std::string::npos, all.find("^[]0;owned^GTob"));       // Wren's spouse column
}

}  // namespace
}  // namespace host
