// GLOMBERY.CFG, the drop file and the node file, as hosts write them, and
// how a missing or malformed one ends the program.
#include "session/door_files.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "platform/runtime.h"
#include "platform/testing/fake_files.h"
#include "session/testing/session_rig.h"

namespace session {
namespace {

using testing::SessionRig;

// Flattens drop-file fields and the console's door values into one line, so each case compares a
// single string and a failure shows every field at once.
std::string describe(const SessionRig& r) {
    const DropInfo& d = r.ses.drop;
    const console::DoorState& door = r.con.door;
    return "rec=" + std::to_string(d.player_record_number) +
           " gfx=" + std::to_string(door.graphics_mode) + " l3=" + d.line3_text +
           " fairy=" + std::to_string(d.has_fairy) + " min=" +
           std::to_string(door.minutes_at_start) + " l6=" + d.line6_text + " " +
           door.user_first_name + "/" + door.user_last_name +
           " port=" + std::to_string(d.comm_port) + " speed=" + std::to_string(d.connect_speed) +
           "/" + std::to_string(d.locked_speed) + " local=" + std::to_string(door.local_mode) +
           " l12=" + d.line12_text + " l13=" + d.line13_text +
           " clean=" + std::to_string(d.clean_mode);
}

const char BASE[] =
    "rec=7 gfx=3 l3=LINE3 fairy=0 min=30 l6=LINE6 John/Smith port=1 speed=0/0 local=1 "
    "l12=NOT READ l13=UNKNOWN clean=0";

// The cases show that trailing blanks stay in text lines but not in numbers, and that FAIRY YES
// and CLEAN MODE ON match exactly (lower case or a trailing blank reads as no). Wide numbers keep
// their low bits: 70000 becomes 70000 - 65536 = 4464, 258 becomes 2, 257 becomes 1, and 40000 read
// as signed 16 bits becomes -25536.
TEST(DropFile, ReadsTheShapesHostsWrite) {
    const struct {
        const char* name;
        const char* text;
        const char* values;
        std::vector<std::string> messages = {};   // for standard error
    } cases[] = {
        {"eleven lines, CR LF",
         "7\r\n3\r\nLINE3\r\nFAIRY NO\r\n30\r\nLINE6\r\nJohn\r\nSmith\r\n1\r\n0\r\n0\r\n", BASE},
        {"bare LF, no final line end, fairy",
         "7\n3\nLINE3\nFAIRY YES\n30\nLINE6\nJohn\nSmith\n1\n0\n0",
         "rec=7 gfx=3 l3=LINE3 fairy=1 min=30 l6=LINE6 John/Smith port=1 speed=0/0 local=1 "
         "l12=NOT READ l13=UNKNOWN clean=0"},
        {"trailing blanks and words after numbers",
         "7  \r\n3 ANSI\r\nLINE3 \r\nFAIRY NO\r\n30\tminutes\r\nLINE6\r\nJohn \r\nSmith\r\n"
         "1\r\n0 \r\n0\r\n",
         "rec=7 gfx=3 l3=LINE3  fairy=0 min=30 l6=LINE6 John /Smith port=1 speed=0/0 local=1 "
         "l12=NOT READ l13=UNKNOWN clean=0"},
        {"fourteen lines, remote, clean mode",
         "12\r\n5\r\nA\r\nFAIRY YES\r\n-3\r\nB\r\nann\r\nlee\r\n2\r\n2400\r\n19200\r\n"
         "L12\r\nL13\r\nCLEAN MODE ON\r\n",
         "rec=12 gfx=5 l3=A fairy=1 min=-3 l6=B ann/lee port=2 speed=2400/19200 local=0 "
         "l12=L12 l13=L13 clean=1"},
        {"fairy and clean mode compared exactly",
         "7\r\n3\r\nLINE3\r\nFAIRY YES \r\n30\r\nLINE6\r\nJohn\r\nSmith\r\n1\r\n0\r\n0\r\n"
         "L12\r\nL13\r\nclean mode on\r\n",
         "rec=7 gfx=3 l3=LINE3 fairy=0 min=30 l6=LINE6 John/Smith port=1 speed=0/0 local=1 "
         "l12=L12 l13=L13 clean=0"},
        {"values wider than their fields keep their low bits",
         "70000\r\n258\r\nLINE3\r\nfairy yes\r\n40000\r\nLINE6\r\nJohn\r\nSmith\r\n257\r\n0\r\n0\r\n",
         "rec=4464 gfx=2 l3=LINE3 fairy=0 min=-25536 l6=LINE6 John/Smith port=1 speed=0/0 "
         "local=1 l12=NOT READ l13=UNKNOWN clean=0"},
        // A file cut short is read as ever; standard error says why the
        // call became a local one.
        {"a file that ends early reads the missing numbers as 0",
         "7\r\n3\r\nLINE3\r\nFAIRY NO\r\n30\r\nLINE6\r\nJohn\r\nSmith\r\n",
         "rec=7 gfx=3 l3=LINE3 fairy=0 min=30 l6=LINE6 John/Smith port=0 speed=0/0 local=1 "
         "l12=NOT READ l13=UNKNOWN clean=0",
         {"HOST/info.1: the file ends before line 10, so the connect speed reads as 0 (a local "
          "session); a host writes eleven or fourteen lines"}},
        {"an empty file", "",
         "rec=0 gfx=0 l3= fairy=0 min=0 l6= / port=0 speed=0/0 local=1 "
         "l12=NOT READ l13=UNKNOWN clean=0",
         {"HOST/info.1: the file ends before line 10, so the connect speed reads as 0 (a local "
          "session); a host writes eleven or fourteen lines"}},
        {"blank lines after the port, then the end", "7\n3\nL3\nFAIRY NO\n30\nL6\nJ\nS\n1\n\n \r\n",
         "rec=7 gfx=3 l3=L3 fairy=0 min=30 l6=L6 J/S port=1 speed=0/0 local=1 "
         "l12=NOT READ l13=UNKNOWN clean=0",
         {"HOST/info.1: the file ends before line 10, so the connect speed reads as 0 (a local "
          "session); a host writes eleven or fourteen lines"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig for each case, so no case sees another's files or messages.
        SessionRig r;
        r.put_config();
        r.pc.files.put("HOST/INFO.1", c.text);
        r.put_node();
        bool told_local = false;
        // Records what the callback was told, so the check below can compare it with the final
        // local_mode.
        r.ses.session_kind_known = [&](bool local) { told_local = local; };
        read_door_files(r.con, r.ses, testing::CONFIG_PATH);
        EXPECT_EQ(c.values, describe(r));
        EXPECT_EQ(r.con.door.local_mode, told_local);
        EXPECT_EQ(c.messages, r.os.runtime.messages);
    }
}

TEST(DropFile, TextWhereANumberIsDueIsRunTimeError106) {
    const struct { const char* name; std::vector<std::string> lines; } cases[] = {
        {"letters in the time-left line",
         {"7", "3", "LINE3", "FAIRY NO", "thirty", "LINE6", "John", "Smith", "1", "0", "0"}},
        {"a blank line 1 shifts a text line into a number read",
         {"", "3", "LINE3", "FAIRY NO", "30", "LINE6", "John", "Smith", "1", "0", "0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionRig r;
        r.put_config();
        r.put_drop(c.lines);
        r.put_node();
        // run catches the program end that read_door_files does not return from here, and reports
        // its code and whether it was a run-time error.
        platform::ProgramEnd end = r.run([&] { read_door_files(r.con, r.ses, testing::CONFIG_PATH); });
        EXPECT_TRUE(end.runtime_error);
        EXPECT_EQ(106, end.code);
        // The error log must hold the run-time's own wording for error 106.
        EXPECT_NE(std::string::npos, r.error_log().find("I/O ERROR      :Bad numeric format\r\n"));
    }
}

// The first rig uses a complete host; the second gives GLOMBERY.CFG only three lines, the second
// of them 300 characters long.
TEST(ConfigFile, FiveLinesShortFilesAndLongLines) {
    SessionRig r;
    r.put_host();
    read_door_files(r.con, r.ses, testing::CONFIG_PATH);
    const ModuleConfig& cfg = r.ses.config;
    EXPECT_EQ("HOST/", cfg.host_dir);
    EXPECT_EQ("The BBS", cfg.bbs_name);
    EXPECT_EQ("Sam", cfg.sysop_first_name);
    EXPECT_EQ("Sysop", cfg.sysop_last_name);
    EXPECT_EQ("`$Boss", cfg.sysop_handle);
    // Read under its lock, which is given back.
    EXPECT_FALSE(r.pc.files.exists("PROG/GLOMBERY.CFX"));

    SessionRig shorter;
    shorter.pc.files.put(testing::CONFIG_PATH, "HOST/\n" + std::string(300, 'B') + "\nSam");
    shorter.put_drop(SessionRig::drop_lines());
    shorter.put_node();
    read_door_files(shorter.con, shorter.ses, testing::CONFIG_PATH);
    EXPECT_EQ(std::string(255, 'B'), shorter.ses.config.bbs_name);
    EXPECT_EQ("Sam", shorter.ses.config.sysop_first_name);
    EXPECT_EQ("", shorter.ses.config.sysop_last_name);
    EXPECT_EQ("", shorter.ses.config.sysop_handle);
}

TEST(NodeFile, KeywordsCommentsAndPortLines) {
    struct Options {
        bool status = true, fossil = false, xfossil = false, digi = false, noreset = false,
             nodirect = false;
        // The port table expected when no PORTn line changes it, which is what the empty-file case
        // checks.
        std::array<comm::PortAddress, 4> ports{{{0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3}}};
    };
    // Builds an Options from the defaults with one change applied, so each case states only what
    // differs.
    auto with = [](auto change) { Options o; change(o); return o; };
    // A tab is no separator, so "STATUS\tOFF" is one word that matches no keyword and the status
    // line stays on; WHATEVER, NOOPEN and COLOR1 change nothing.
    const struct { const char* name; const char* text; Options want; } cases[] = {
        {"empty file", "", Options{}},
        {"status off in lower case", "status off\r\n", with([](Options& o) { o.status = false; })},
        {"a later line overrides", "STATUS OFF\r\nSTATUS ON\r\n", Options{}},
        {"status and off joined by a tab", "STATUS\tOFF\r\n", Options{}},
        {"drivers and switches", "FOSSIL\nDIGI\nNORESET\nNODIRECT\nNOOPEN\nCOLOR1\nWHATEVER 1 2\n",
         with([](Options& o) { o.fossil = o.digi = o.noreset = o.nodirect = true; })},
        {"external fossil", "  xfossil", with([](Options& o) { o.fossil = o.xfossil = true; })},
        {"comments", ";PORT1 100 5\r\n ;PORT1 100 5\r\n    \r\n", Options{}},
        {"port lines",
         "PORT1 3e8 5\r\nPORT2 2F8\r\nport3  $2E8 7\r\nPORT4 2E8h 300\r\n",
         with([](Options& o) {
             // "3e8" parses as hexadecimal 0x3E8, and the IRQ is 5.
             o.ports[0] = {0x3E8, 5};
             // With no third word, the IRQ is 0.
             o.ports[1] = {0x2F8, 0};
             // "$2E8" is no plain hexadecimal, so the base is 0; the two spaces before it still
             // separate the words.
             o.ports[2] = {0, 7};
             // "2E8h" is no plain hexadecimal, so the base is 0, and IRQ 300 keeps its low 8 bits:
             // 300 - 256 = 44.
             o.ports[3] = {0, 44};
         })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionRig r;
        r.put_config();
        r.put_drop(SessionRig::drop_lines());
        r.put_node(c.text);
        read_door_files(r.con, r.ses, testing::CONFIG_PATH);
        const NodeOptions& n = r.ses.node;
        EXPECT_EQ(c.want.status, n.status_line_on);
        // STATUS reaches the console's door state as well as NodeOptions.
        EXPECT_EQ(c.want.status, r.con.door.status_line_on);
        EXPECT_EQ(c.want.fossil, n.use_fossil);
        // Only XFOSSIL sets external_fossil, which lives on the port state rather than in
        // NodeOptions.
        EXPECT_EQ(c.want.xfossil, r.con.port.state.external_fossil);
        EXPECT_EQ(c.want.digi, n.use_digiboard);
        EXPECT_EQ(c.want.noreset, n.no_reset);
        EXPECT_EQ(c.want.nodirect, n.no_direct_video);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(c.want.ports[i].base, n.port_table[i].base) << "port " << i + 1;
            EXPECT_EQ(c.want.ports[i].irq, n.port_table[i].irq) << "port " << i + 1;
        }
    }
}

TEST(NodeFile, WordsAreCountedAndCut) {
    EXPECT_EQ(0, node_file_word_count(""));
    EXPECT_EQ(0, node_file_word_count(";STATUS ON"));
    EXPECT_EQ(0, node_file_word_count(" ;STATUS ON"));
    EXPECT_EQ(0, node_file_word_count("     "));
    // Only words 1 to 3 are counted, so "extra" adds no fourth.
    EXPECT_EQ(3, node_file_word_count("  PORT1   3F8   4  extra"));
    EXPECT_EQ(1, node_file_word_count("STATUS\tON"));
    // Tabs are no separators, so the whole line is word 1.
    EXPECT_EQ("STATUS\tON", node_file_word("STATUS\tON", 1));
    EXPECT_EQ("4", node_file_word("  port1   3f8   4  extra", 3));
    EXPECT_EQ("", node_file_word("FOSSIL", 2));
    // A hundred lower-case letters come back upper-cased and cut to 80.
    EXPECT_EQ(std::string(80, 'W'), node_file_word(std::string(100, 'w'), 1));
}

// A start-up file far longer than any host writes (a log copied to the
// wrong name) is read only as far as the limit, back to a line end there:
// the lines before count as ever, a line cut by the limit does not.
TEST(DoorFiles, AGiantFileIsReadOnlyToItsLimit) {
    SessionRig r;
    r.put_config();
    // Each junk line is 2 + 98 + 2 = 102 bytes and starts with ';', so any of it that is read
    // counts as a comment in the node file.
    const std::string junk = "; " + std::string(98, 'z') + "\r\n";   // 102 bytes a line
    std::string drop;
    for (const std::string& line : SessionRig::drop_lines()) drop += line + "\r\n";
    drop += "L12\r\nL13\r\nCLEAN MODE ON\r\n";
    while (drop.size() < 3 * START_TEXT_LIMIT) drop += junk;
    // The drop file's fourteen real lines lie far inside the limit; the junk after them makes the
    // file three limits long.
    r.pc.files.put("HOST/INFO.1", drop);
    // The limit falls inside "STATUS ON": that line is not read.
    std::string node = "STATUS OFF\r\n";
    while (node.size() + junk.size() < START_TEXT_LIMIT - 4) node += junk;
    // Pads with a ';' line so that, with its line end, the text is START_TEXT_LIMIT - 2 bytes
    // long; "STATUS ON\r\n" then starts 2 bytes before the limit and crosses it.
    node += std::string(START_TEXT_LIMIT - 4 - node.size(), ';') + "\r\n";
    node += "STATUS ON\r\n";
    while (node.size() < 3 * START_TEXT_LIMIT) node += junk;
    r.put_node(node);

    read_door_files(r.con, r.ses, testing::CONFIG_PATH);
    EXPECT_EQ("L12", r.ses.drop.line12_text);
    EXPECT_TRUE(r.ses.drop.clean_mode);
    // STATUS OFF on the first line holds, because the line cut by the limit is dropped.
    EXPECT_FALSE(r.ses.node.status_line_on);
    // Each giant file is read no further than about the limit; the extra 1000 bytes leave room for
    // GLOMBERY.CFG.
    EXPECT_LE(r.pc.files.bytes_read, 2 * START_TEXT_LIMIT + 1000);
}

TEST(NodeNumber, ReadAsFarAsItGoes) {
    const struct { const char* arg; int node; } cases[] = {
        {"3", 3}, {"3x", 3}, {"x", 0}, {"", 0}, {"300", 44}, {"255", 255}, {"007", 7},
    };
    // Streaming c.arg names the failing argument; "300" must give its low 8 bits, 44, and "007"
    // must give 7.
    for (const auto& c : cases) EXPECT_EQ(c.node, node_number_from_arg(c.arg)) << c.arg;
}

// A missing file or a bad STATUS value: the message on the local console
// (and standard error, the console not being drawn), the 2-second wait,
// the code's entry in the log, and the host's files as they were. A bad
// STATUS value also tells standard error the file and the word, which the
// screen and the log do not.
TEST(DoorFiles, MissingFilesAndBadStatusEndTheStart) {
    // Each case gives which files exist, the node text and argument to use, and the code, console
    // line, log reason and standard-error lines expected.
    const struct {
        const char* name;
        bool config, drop, node;
        const char* node_text;
        const char* arg;
        std::uint16_t code;
        const char* message;
        const char* reason;
        std::vector<std::string> messages = {};
    } cases[] = {
        {"no configuration", false, true, true, "", "1", 10,
         "ERROR: Configuration file, PROG/GLOMBERY.CFG, is missing!", "Cannot Find GLOMBERY.CFG"},
        {"no drop file", true, false, true, "", "1", 4,
         "ERROR: Configuration file, HOST/info.1, is missing!", "Cannot Find INFO.1"},
        {"no node file", true, true, false, "", "1", 9,
         "ERROR: Configuration file, HOST/node1.dat, is missing!", "Cannot Find NODE1.DAT"},
        {"bad status", true, true, true, "STATUS MAYBE\r\n", "1", 4,
         "ERROR: Invalid parameter", "Cannot Find INFO.1",
         {"HOST/node1.dat: STATUS takes ON or OFF, not \"MAYBE\""}},
        {"status with a control character after ON", true, true, true, "; node\r\nSTATUS ON\x7f\r\n",
         "1", 4, "ERROR: Invalid parameter", "Cannot Find INFO.1",
         {"HOST/node1.dat: STATUS takes ON or OFF, not \"ON?\""}},
        {"a parameter that is no number", true, true, true, "", "x", 4,
         "ERROR: Configuration file, HOST/info.0, is missing!", "Cannot Find INFO.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionRig r;
        // A fixed clock, so the date in the console and log lines is known.
        r.pc.clock.set(2026, 3, 4, 9, 30);
        if (c.config) r.put_config();
        if (c.drop) r.put_drop(SessionRig::drop_lines());
        if (c.node) r.put_node(c.node_text);
        // A non-numeric argument gives node 0, so the drop file sought is HOST/info.0, which does
        // not exist.
        r.ses.command_arg = c.arg;
        r.con.door.node_number = node_number_from_arg(c.arg);
        // A copy of every file, used afterwards to show that only GB_ERROR.LOG was written.
        const auto files_before = r.pc.files.files;

        platform::ProgramEnd end = r.run([&] { read_door_files(r.con, r.ses, testing::CONFIG_PATH); });

        EXPECT_FALSE(end.runtime_error);
        EXPECT_EQ(c.code, end.code);
        // abort_start's 2-second delay is counted on the fake clock.
        EXPECT_GE(r.pc.clock.slept_ms, 2000);
        // The two "\a\a" writes made by abort_start.
        EXPECT_EQ(4u, r.os.screen.bells);
        // The console shows abort_start's line, then the termination lines carrying the case's
        // reason.
        EXPECT_EQ((std::vector<std::string>{c.message, "Date : 3/4/2026", " ", "Program Termination",
                                            c.reason}),
                  r.pc.display.plain_lines);
        EXPECT_EQ(SessionRig::crlf({" ", "Error Log Generated by The Forest Glombery v2.00",
                                    "Date : 3/4/2026", "Program Termination", c.reason}),
                  r.error_log());
        auto files_after = r.pc.files.files;
        files_after.erase("GB_ERROR.LOG");
        EXPECT_EQ(files_before, files_after);
        // Nothing goes to the remote caller during a failed start.
        EXPECT_EQ("", r.sent());
        // Only the bad-STATUS cases name the file and the word on standard error.
        EXPECT_EQ(c.messages, r.os.runtime.messages);
    }
}

}  // namespace
}  // namespace session
