// The real glombery binary: the usage message, and malformed host files
// ending through the exit hook with the log written, exit status 0 and the
// host's files left as they were.
#include <gtest/gtest.h>

#include "platform/testing/text_files.h"
#include "session/testing/program_runner.h"

namespace session {
namespace {

using testing::ScratchInstall;
using testing::write_file;

using platform::testing::crlf;

TEST(Program, WithoutParameterShowsUsageAndPauses) {
    ScratchInstall s;
    if (!s.ready()) GTEST_SKIP() << "glombery is not built";
    testing::ProgramRun r = s.run({});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(" \n\a\aError!  This Program requires Parameters!\a\a\nGLOMBERY.EXE Node_Number\n", r.out);
    EXPECT_GE(r.elapsed.count(), 950);
    EXPECT_LT(r.elapsed.count(), 5000);
    const std::string log = testing::read_file(s.dir + "GB_ERROR.LOG");
    EXPECT_NE(std::string::npos, log.find("Program Termination\r\nNo node specified.\r\n")) << log;
}

TEST(Program, MalformedHostFilesEndThroughTheHook) {
    const std::vector<std::string> good_drop = {"0", "3", "L3", "FAIRY NO", "30", "L6",
                                                "John", "Smith", "1", "0", "0"};
    // The node file is read once the drop file has told the kind of
    // session; a remote one needs no terminal.
    std::vector<std::string> remote_drop = good_drop;
    remote_drop[9] = "2400";
    std::vector<std::string> letters_drop = good_drop;
    letters_drop[4] = "thirty";
    const struct {
        const char* name;
        std::string drop, node;
        const char* stderr_has;
        const char* log_has;
    } cases[] = {
        {"letters where the minutes are due", crlf(letters_drop), "",
         "Run-time error occurred", "I/O ERROR      :Bad numeric format\r\nAddress of error:\r\n"},
        {"a STATUS value other than ON or OFF", crlf(remote_drop), "status maybe\r\n",
         "ERROR: Invalid parameter", "Program Termination\r\nCannot Find INFO.1\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchInstall s;
        if (!s.ready()) GTEST_SKIP() << "glombery is not built";
        write_file(s.dir + "GLOMBERY.CFG", crlf({s.host, "BBS", "Sam", "Sysop", ""}));
        write_file(s.host + "INFO.1", c.drop);
        write_file(s.host + "NODE1.DAT", c.node);
        write_file(s.host + "PLAYER.DAT", std::string(236, '\0'));
        const auto before = s.host_files();
        testing::ProgramRun r = s.run({"1"});
        EXPECT_EQ(0, r.status);
        EXPECT_EQ("", r.out);
        EXPECT_NE(std::string::npos, r.err.find(c.stderr_has)) << r.err;
        const std::string log = testing::read_file(s.dir + "GB_ERROR.LOG");
        EXPECT_NE(std::string::npos, log.find(c.log_has)) << log;
        EXPECT_EQ(before, s.host_files());
    }
}

// The shapes real hosts write (bare LF, no final line end, trailing blanks,
// an empty node file) start a session; with the caller gone at once it
// ends as a lost carrier does: nothing written back, nothing logged.
TEST(Program, HostFileShapesStartASession) {
    ScratchInstall s;
    if (!s.ready()) GTEST_SKIP() << "glombery is not built";
    write_file(s.dir + "GLOMBERY.CFG", s.host + "\nBBS \nSam\nSysop");
    write_file(s.host + "info.1", "0 \n3\nL3\nFAIRY NO \n30  \nL6\nJohn \nSmith\n1\n2400 \n0");
    write_file(s.host + "node1.dat", "");
    std::string player(236, '\0');
    player[0] = 6;
    player.replace(1, 6, "Gandor");
    write_file(s.host + "PLAYER.DAT", player);
    const auto before = s.host_files();
    testing::ProgramRun r = s.run({"1"});
    EXPECT_EQ(0, r.status);
    EXPECT_NE(std::string::npos, r.err.find("Carrier Dropped, returning to BBS.")) << r.err;
    EXPECT_FALSE(std::filesystem::exists(s.dir + "GB_ERROR.LOG"));
    EXPECT_EQ(before, s.host_files());
}

// A local session is played on the terminal the door was started from;
// without one it is refused at start, with the reason on standard error
// and in the log, and nothing changed.
TEST(Program, LocalSessionWithoutATerminalIsRefused) {
    ScratchInstall s;
    if (!s.ready()) GTEST_SKIP() << "glombery is not built";
    s.put_local_host();
    const auto before = s.host_files();
    testing::ProgramRun r = s.run({"1"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_NE(std::string::npos,
              r.err.find("ERROR: A local session (speed 0) needs a terminal: standard input and "
                         "output are not one."))
        << r.err;
    EXPECT_EQ(std::string::npos, r.err.find("Carrier Dropped")) << r.err;
    const std::string log = testing::read_file(s.dir + "GB_ERROR.LOG");
    EXPECT_NE(std::string::npos,
              log.find("Program Termination\r\nNo terminal for a local session\r\n"))
        << log;
    EXPECT_EQ(before, s.host_files());
}

// A remote caller who is gone before the door starts (standard input at its
// end): the session ends as on carrier loss, standard output carries
// nothing but the caller's bytes, the sysop's lines go to standard error.
TEST(Program, RemoteCallerGoneAtStart) {
    ScratchInstall s;
    if (!s.ready()) GTEST_SKIP() << "glombery is not built";
    s.put_local_host();
    write_file(s.host + "INFO.1", "0\r\n3\r\nX\r\nFAIRY NO\r\n30\r\nX\r\nJohn\r\nSmith\r\n1\r\n2400\r\n0\r\n");
    const auto before = s.host_files();
    testing::ProgramRun r = s.run({"1"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(std::string::npos, r.out.find("Checking for RIP"));
    EXPECT_EQ(std::string::npos, r.out.find("Carrier Dropped"));
    EXPECT_NE(std::string::npos, r.err.find("Carrier Dropped, returning to BBS.")) << r.err;
    EXPECT_FALSE(std::filesystem::exists(s.dir + "GB_ERROR.LOG"));
    EXPECT_EQ(before, s.host_files());
}

// A pause of the door does not outlast a remote caller's line: here the
// caller's input is at its end before the start-up failure's two-second
// pause, which ends there; the sysop's line and the log entry are as ever.
TEST(Program, TheEndOfTheCallersInputCutsAPauseShort) {
    ScratchInstall s;
    if (!s.ready()) GTEST_SKIP() << "glombery is not built";
    write_file(s.dir + "GLOMBERY.CFG", crlf({s.host, "BBS", "Sam", "Sysop", ""}));
    write_file(s.host + "INFO.1", crlf({"0", "3", "L3", "FAIRY NO", "30", "L6", "John", "Smith", "1",
                                        "2400", "0"}));
    write_file(s.host + "PLAYER.DAT", std::string(236, '\0'));
    testing::ProgramRun r = s.run({"1"});
    EXPECT_EQ(0, r.status);
    EXPECT_LT(r.elapsed.count(), 1000);
    EXPECT_NE(std::string::npos, r.err.find("ERROR: Configuration file, " + s.host + "node1.dat, is missing!"))
        << r.err;
    const std::string log = testing::read_file(s.dir + "GB_ERROR.LOG");
    EXPECT_NE(std::string::npos, log.find("Program Termination\r\nCannot Find NODE1.DAT\r\n")) << log;
}

// A file-size limit (ulimit -f) that a write runs into: the write fails as
// on a full disk and is reported, the door is not killed by SIGXFSZ half
// way through, and the file is left as it was. Here the log is already
// past the limit when a start failure is to be logged.
TEST(Program, AFileSizeLimitFailsTheWriteInsteadOfKillingTheDoor) {
    ScratchInstall s;
    if (!s.ready()) GTEST_SKIP() << "glombery is not built";
    write_file(s.dir + "GLOMBERY.CFG", crlf({s.host, "BBS", "Sam", "Sysop", ""}));
    write_file(s.host + "INFO.1", crlf({"0", "3", "L3", "FAIRY NO", "30", "L6", "John", "Smith", "1",
                                        "2400", "0"}));
    const std::string old_log(8192, 'L');
    write_file(s.dir + "GB_ERROR.LOG", old_log);
    s.file_size_limit = 4096;
    testing::ProgramRun r = s.run({"1"});
    EXPECT_EQ(0, r.status);
    EXPECT_NE(std::string::npos, r.err.find("ERROR: Configuration file, " + s.host + "node1.dat, is missing!"))
        << r.err;
    EXPECT_NE(std::string::npos, r.err.find("glombery: GB_ERROR.LOG: entry not written: File too large"))
        << r.err;
    EXPECT_EQ(old_log, testing::read_file(s.dir + "GB_ERROR.LOG"));
}

}  // namespace
}  // namespace session
