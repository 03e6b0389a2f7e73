// The drop file as the host writes it and the door reads and writes it back.
#include "formats/drop_file.h"

#include <gtest/gtest.h>

#include "platform/runtime.h"
#include "platform/testing/text_files.h"

namespace formats {
namespace {

using platform::testing::crlf;

// What one read fills: the drop file's own values, and the door's values in a DropDoorLines so
// that drop_file_lines can write them back.
struct Read {
    DropInfo drop;
    DropDoorLines door;
};

// Reads from the first byte with no path, so any number error's detail names "the drop file".
Read read_text(const std::string& text) {
    Read out;
    platform::TextReader r{text, 0};
    read_drop_file(r, out.drop, out.door);
    return out;
}

TEST(DropFileFormat, WhatIsReadIsWrittenBackLineForLine) {
    const std::vector<std::string> shapes[] = {
        {"7", "3", "LINE3", "FAIRY NO", "30", "LINE6", "John", "Smith", "1", "0", "0"},
        {"12", "5", "A", "FAIRY YES", "-3", "B", "ann", "lee", "2", "2400", "19200", "L12", "L13",
         "CLEAN MODE ON"},
        {"0", "0", "", "FAIRY NO", "0", "", "", "", "0", "0", "0", "", "", "CLEAN MODE OFF"},
    };
    for (const auto& lines : shapes) {
        // The shape's first line names the failing shape in the output.
        SCOPED_TRACE(lines[0]);
        const Read r = read_text(crlf(lines));
        EXPECT_EQ(lines, drop_file_lines(r.drop, r.door));
    }
}

TEST(DropFileFormat, ElevenLinesReadAsNotReadAndStayEleven) {
    const Read r = read_text("7\r\n3\r\nx\r\nFAIRY YES\r\n30\r\ny\r\nJo\r\nSm\r\n1\r\n0\r\n0\r\n");
    EXPECT_EQ(NOT_READ, r.drop.line12_text);
    EXPECT_EQ(UNKNOWN, r.drop.line13_text);
    EXPECT_FALSE(r.drop.clean_mode);
    EXPECT_TRUE(r.drop.has_fairy);
    EXPECT_EQ(11u, drop_file_lines(r.drop, r.door).size());
}

TEST(DropFileFormat, NumbersSkipBlankLinesAndTextLinesAreCut) {
    // Line 1 is blank: the record number is read from the next line, and
    // every line after it shifts by one.
    const Read r = read_text(crlf({"", "7", "3", std::string(260, 't'), "FAIRY NO", "30", "x",
                                        std::string(300, 'n'), "Sm", "1", "0", "0"}));
    EXPECT_EQ(7, r.drop.player_record_number);
    EXPECT_EQ(3, r.door.graphics_mode);
    EXPECT_EQ(DROP_TEXT_MAX, r.drop.line3_text.size());
    EXPECT_EQ(DROP_TEXT_MAX, r.door.user_first_name.size());
    EXPECT_EQ("Sm", r.door.user_last_name);
}

TEST(DropFileFormat, ALongFlagLineIsCutAndTheRestSkipped) {
    const Read r = read_text(crlf({"1", "3", "a", "FAIRY YES" + std::string(300, ' '), "30",
                                        "b", "c", "d", "1", "0", "0"}));
    // The flag line is read only up to 80 characters, so "FAIRY YES" plus spaces never equals
    // FAIRY_YES. The rest of that line is skipped, so the minutes still come from the next line.
    EXPECT_FALSE(r.drop.has_fairy);
    EXPECT_EQ(30, r.door.minutes_at_start);
    EXPECT_EQ("b", r.drop.line6_text);
}

TEST(DropFileFormat, TextWhereANumberIsDueIsRunTimeError106) {
    platform::Runtime rt;
    // run_program turns the run-time error raised on "seven" into the ProgramEnd checked below.
    const platform::ProgramEnd end = platform::run_program(rt, [] { read_text("seven\r\n3\r\n"); });
    EXPECT_TRUE(end.runtime_error);
    EXPECT_EQ(106, end.code);
}

// The sysop is told which file and line to mend, and what stands there
// (control bytes and bytes past ASCII shown as "?").
TEST(DropFileFormat, TheErrorNamesTheFileTheLineAndWhatItHolds) {
    // Each case holds a name for the trace, the file's text, and the detail the error must carry.
    const struct {
        const char* name;
        std::string text;
        std::string detail;
    } cases[] = {
        {"first line", "seven\r\n3\r\n", "/bbs/INFO.2: line 1 holds \"seven\" where a number is due"},
        {"speed with its unit, LF only", "7\n3\nx\nFAIRY NO\n30\ny\nJo\nSm\n1\n38400bps\n0\n",
         "/bbs/INFO.2: line 10 holds \"38400bps\" where a number is due"},
        // Line 3 blank: the fairy's line comes one late, and the minutes
        // are read from it.
        {"a line missing, bare CRs", "7\r3\r\rx\rFAIRY NO\r30\r",
         "/bbs/INFO.2: line 5 holds \"FAIRY\" where a number is due"},
        {"a port named as DOS names it", crlf({"7", "3", "x", "FAIRY NO", "30", "y", "Jo", "Sm", "COM1"}),
         "/bbs/INFO.2: line 9 holds \"COM1\" where a number is due"},
        {"a control byte", "7\r\n\x01\r\n", "/bbs/INFO.2: line 2 holds \"?\" where a number is due"},
        {"a long word, cut", "1" + std::string(30, 'x') + "\x1b\r\n",
         "/bbs/INFO.2: line 1 holds \"1" + std::string(19, 'x') + "\" where a number is due"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Runtime rt;
        // A fresh Runtime for each case, so one error does not carry into the next.
        const platform::ProgramEnd end = platform::run_program(rt, [&] {
            Read out;
            platform::TextReader r{c.text, 0};
            read_drop_file(r, out.drop, out.door, "/bbs/INFO.2");
        });
        EXPECT_TRUE(end.runtime_error);
        EXPECT_EQ(106, end.code);
        // For the control byte, the word is empty because 0x01 ends it, so that one byte is shown
        // as "?". The long word ends at ESC and is cut to 20 characters.
        EXPECT_EQ(c.detail, end.detail);
    }
}

TEST(DropFileFormat, TheHostReadsTheFairyFromLineFour) {
    // The match is exact and case-sensitive. A file without a final line end still counts, and an
    // empty text reads no line, so it reads as no fairy.
    const struct { const char* text; bool fairy; } cases[] = {
        {"7\r\n3\r\nx\r\nFAIRY YES\r\n30\r\n", true},
        {"7\n3\nx\nFAIRY YES", true},
        {"7\r\n3\r\nx\r\nFAIRY NO\r\n", false},
        {"7\r\n3\r\nx\r\nfairy yes\r\n", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.fairy, drop_file_fairy(c.text));
    }
}

}  // namespace
}  // namespace formats
