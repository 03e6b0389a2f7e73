// The write-back: the daily record, the player record and the drop file,
// in that order, each only when its file exists, and nothing before the
// caller's records were read.
#include "session/write_back.h"

#include <gtest/gtest.h>

#include <cctype>

#include "console/console.h"
#include "session/door_files.h"
#include "session/testing/session_rig.h"

namespace session {
namespace {

using testing::SessionRig;

// A session that read node 1's files and the caller's records.
struct ReadSession : SessionRig {
    explicit ReadSession(const std::vector<std::string>& drop = SessionRig::drop_lines()) {
        put_config();
        put_drop(drop);
        put_node();
        pc.files.put("HOST/PLAYER.DAT", std::string(3 * formats::PLAYER_RECORD_SIZE, 'p'));
        // Another caller's record, then the caller's own, found at the start.
        pc.files.put("PROG/BERY2.DAT", formats::encode_daily({"Wren", 30}) +
                                           formats::encode_daily({"Gandor", 75}));
        ses.drop_path = "HOST/INFO.1";
        ses.player_path = "HOST/PLAYER.DAT";
        ses.daily_path = "PROG/BERY2.DAT";
        pc.files.log.clear();
    }
    void read_records() {
        std::string bytes(formats::PLAYER_RECORD_SIZE, '\x11');
        ses.player = formats::decode_player(bytes);
        ses.player.name = "Gandor";
        ses.daily.daily_name = "Gandor";
        ses.daily.searches_left = 70;
        ses.daily_index = 1;
        ses.records_read = true;
    }
};

TEST(WriteBack, WritesDailyPlayerAndDropFileInOrderUnderLocks) {
    ReadSession r;
    read_door_files(r.con, r.ses, testing::CONFIG_PATH);
    r.con.door.start_hour = 10;
    r.read_records();
    r.pc.files.log.clear();
    r.pc.clock.advance(5 * 60 * 1000 + 30 * 1000);   // five and a half minutes
    r.con.door.sysop_minutes = 5;
    r.ses.drop.has_fairy = true;

    session_write_back(r.con, r.ses);

    EXPECT_EQ((std::vector<std::string>{
                  "create PROG/BERY2.DAX", "write_at PROG/BERY2.DAT 52", "remove PROG/BERY2.DAX",
                  "create HOST/PLAYER.DAX", "write_at HOST/PLAYER.DAT 1652", "remove HOST/PLAYER.DAX",
                  "write HOST/INFO.1"}),
              r.pc.files.log);
    EXPECT_EQ(formats::encode_daily(r.ses.daily),
              r.pc.files.contents("PROG/BERY2.DAT").substr(52, 52));
    EXPECT_EQ(formats::encode_player(r.ses.player),
              r.pc.files.contents("HOST/PLAYER.DAT").substr(7 * formats::PLAYER_RECORD_SIZE, formats::PLAYER_RECORD_SIZE));
    EXPECT_EQ(SessionRig::crlf({"7", "3", "LINE3", "FAIRY YES", "30", "LINE6", "John", "Smith", "1",
                                "0", "0"}),
              r.pc.files.contents("HOST/INFO.1"));
}

// The record where the caller's was at the start may no longer be the
// caller's: another node started a new day meanwhile. The caller's record
// is then found by name, or added at the end, never written over another
// caller's or past the end.
TEST(WriteBack, DailyRecordGoesWhereTheCallersRecordIsNow) {
    using formats::encode_daily;
    const struct {
        const char* what;
        std::string day;        // BERY2.DAT at the write-back
        std::string after;
        std::uint32_t index;
    } cases[] = {
        {"still where it was", encode_daily({"Wren", 30}) + encode_daily({"Gandor", 75}),
         encode_daily({"Wren", 30}) + encode_daily({"Gandor", 70}), 1},
        {"another caller there", encode_daily({"Wren", 30}) + encode_daily({"Mira", 75}),
         encode_daily({"Wren", 30}) + encode_daily({"Mira", 75}) + encode_daily({"Gandor", 70}), 2},
        {"the day shorter now", encode_daily({"Wren", 30}),
         encode_daily({"Wren", 30}) + encode_daily({"Gandor", 70}), 1},
        {"the day empty now", "", encode_daily({"Gandor", 70}), 0},
        {"found elsewhere", encode_daily({"Gandor", 75}) + encode_daily({"Wren", 30}),
         encode_daily({"Gandor", 70}) + encode_daily({"Wren", 30}), 0},
        {"name compared with case", encode_daily({"Wren", 30}) + encode_daily({"GANDOR", 75}),
         encode_daily({"Wren", 30}) + encode_daily({"GANDOR", 75}) + encode_daily({"Gandor", 70}),
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReadSession r;
        read_door_files(r.con, r.ses, testing::CONFIG_PATH);
        r.read_records();
        r.pc.files.put("PROG/BERY2.DAT", c.day);

        session_write_back(r.con, r.ses);

        EXPECT_EQ(c.after, r.pc.files.contents("PROG/BERY2.DAT"));
        EXPECT_EQ(c.index, r.ses.daily_index);
        EXPECT_FALSE(r.pc.files.exists("PROG/BERY2.DAX"));
    }
}

TEST(WriteBack, DropFileKeepsItsElevenOrFourteenLines) {
    const struct { const char* name; std::vector<std::string> in, out; } cases[] = {
        {"eleven",
         {"7", "3", "L3", "FAIRY YES", "30", "L6", "john", "smith", "1", "0", "0"},
         {"7", "3", "L3", "FAIRY YES", "29", "L6", "JOHN", "SMITH", "1", "0", "0"}},
        {"fourteen, clean mode off whatever the host wrote",
         {"7", "1", "L3", "FAIRY NO", "30", "L6", "Mary Ann", "o'neil", "1", "0", "0", "L12", "L13",
          "clean"},
         {"7", "1", "L3", "FAIRY NO", "29", "L6", "MARY ANN", "O'NEIL", "1", "0", "0", "L12", "L13",
          "CLEAN MODE OFF"}},
        {"fourteen, clean mode on",
         {"7", "1", "L3", "FAIRY NO", "30", "L6", "a", "b", "1", "0", "0", "L12", "L13",
          "CLEAN MODE ON"},
         {"7", "1", "L3", "FAIRY NO", "29", "L6", "A", "B", "1", "0", "0", "L12", "L13",
          "CLEAN MODE ON"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReadSession r(c.in);
        // The start-up turns the names to upper case; a minute has passed.
        read_door_files(r.con, r.ses, testing::CONFIG_PATH);
        const platform::DosTime now = r.pc.clock.time_of_day();
        r.con.door.start_hour = now.hour;
        r.con.door.start_minute = now.minute;
        r.con.door.start_second = now.second;
        for (auto* name : {&r.con.door.user_first_name, &r.con.door.user_last_name})
            for (char& ch : *name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        r.pc.clock.advance(61 * 1000);
        r.read_records();
        session_write_back(r.con, r.ses);
        EXPECT_EQ(SessionRig::crlf(c.out), r.pc.files.contents("HOST/INFO.1"));
    }
}

TEST(WriteBack, MissingFilesAreSkippedNotCreated) {
    ReadSession r;
    read_door_files(r.con, r.ses, testing::CONFIG_PATH);
    r.read_records();
    r.pc.files.files.erase("PROG/BERY2.DAT");
    r.pc.files.log.clear();
    session_write_back(r.con, r.ses);
    EXPECT_FALSE(r.pc.files.exists("PROG/BERY2.DAT"));
    EXPECT_EQ("create HOST/PLAYER.DAX", r.pc.files.log.front());
    EXPECT_EQ("write HOST/INFO.1", r.pc.files.log.back());
}

TEST(WriteBack, NothingBeforeTheRecordsWereRead) {
    ReadSession r;
    read_door_files(r.con, r.ses, testing::CONFIG_PATH);
    r.pc.files.log.clear();
    session_write_back(r.con, r.ses);
    EXPECT_TRUE(r.pc.files.log.empty());
}

TEST(WriteBack, RunTimeErrorAfterTheRecordsWereReadWritesBackFirst) {
    ReadSession r;
    read_door_files(r.con, r.ses, testing::CONFIG_PATH);
    r.read_records();
    r.pc.files.log.clear();
    r.run([] { platform::run_error(101); });
    ASSERT_GE(r.pc.files.log.size(), 3u);
    EXPECT_EQ("create PROG/BERY2.DAX", r.pc.files.log[0]);
    EXPECT_EQ("create GB_ERROR.LOG", r.pc.files.log.back());
}

// The write-back failing in the exit hook (a full disk under the drop file)
// does not end the hook silently: the error that ended the program is
// logged, then the write-back's own, and the sysop is told the file.
TEST(WriteBack, AFailedWriteBackInTheExitHookIsLoggedAndReported) {
    ReadSession r;
    read_door_files(r.con, r.ses, testing::CONFIG_PATH);
    r.read_records();
    r.pc.files.failing_writes.insert("HOST/INFO.1");
    r.run([] { platform::run_error(101); });
    const std::string log = r.pc.files.contents("GB_ERROR.LOG");
    std::size_t entries = 0;
    for (std::size_t at = 0; (at = log.find("Run-time error occurred", at)) != std::string::npos; ++at)
        ++entries;
    EXPECT_EQ(2u, entries) << log;
    ASSERT_EQ(1u, r.os.runtime.messages.size());
    EXPECT_EQ("HOST/INFO.1: DOS error 101", r.os.runtime.messages[0]);
    // The records before it were stored, and the write-back is not tried twice.
    EXPECT_FALSE(r.ses.records_read);
}

}  // namespace
}  // namespace session
