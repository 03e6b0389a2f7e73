#include "module/daily_files.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "module/testing/game_fixture.h"
#include "session/write_back.h"

namespace module {
namespace {

using testing::GameFixture;

struct Date { int year, month, day; };
struct Caller { const char* name; int searches; };

std::string daily_file(const std::vector<Caller>& callers) {
    std::string out;
    for (const Caller& c : callers)
        out += encode_daily({c.name, static_cast<std::int8_t>(c.searches)});
    return out;
}

std::string time_file(Date d) {
    return encode_time({static_cast<std::uint16_t>(d.year), static_cast<std::uint16_t>(d.month),
                        static_cast<std::uint16_t>(d.day)});
}

TEST(FindDailyRecord, DayCheckCases) {
    const struct {
        const char* what;
        std::optional<Date> stored;                // GB2TIME.DAT, if any
        std::optional<std::vector<Caller>> day;    // BERY2.DAT, if any
        Date today;
        bool new_day;
        std::vector<Caller> after;
        int index;
    } cases[] = {
        {"first run ever", {}, {}, {2003, 5, 9}, true, {{"BRAM", 75}}, 0},
        {"second caller of the day", Date{2003, 5, 9}, std::vector<Caller>{{"WREN", 12}},
         {2003, 5, 9}, false, {{"WREN", 12}, {"BRAM", 75}}, 1},
        {"same caller again", Date{2003, 5, 9}, std::vector<Caller>{{"WREN", 12}, {"BRAM", 4}},
         {2003, 5, 9}, false, {{"WREN", 12}, {"BRAM", 4}}, 1},
        {"name compared with case", Date{2003, 5, 9}, std::vector<Caller>{{"bram", 4}},
         {2003, 5, 9}, false, {{"bram", 4}, {"BRAM", 75}}, 1},
        {"year change", Date{2002, 12, 31}, std::vector<Caller>{{"BRAM", 3}}, {2003, 1, 1}, true,
         {{"BRAM", 75}}, 0},
        {"clock set back", Date{2003, 1, 5}, std::vector<Caller>{{"BRAM", 3}}, {2002, 12, 6}, true,
         {{"BRAM", 75}}, 0},
        {"no new day", Date{2003, 5, 10}, std::vector<Caller>{{"BRAM", 3}}, {2003, 5, 9}, false,
         {{"BRAM", 3}}, 0},
        {"day file lost", Date{2003, 5, 9}, {}, {2003, 5, 9}, true, {{"BRAM", 75}}, 0},
        {"empty day file counts as missing", Date{2003, 5, 9}, std::vector<Caller>{},
         {2003, 5, 9}, true, {{"BRAM", 75}}, 0},
    };
    // A GB2TIME.DAT too short for its record (left by a full disk) counts
    // as a missing one: a new day, not run-time error 100 for good.
    for (const char* stored : {"", "\xD3\x07\x05"}) {
        SCOPED_TRACE("short time file");
        GameFixture g;
        g.load_caller();
        g.pc.clock.set(2003, 5, 9, 9, 30);
        g.pc.files.put("/door/GB2TIME.DAT", stored);
        g.pc.files.put("/door/BERY2.DAT", daily_file({{"BRAM", 4}}));
        find_daily_record(g.door);
        EXPECT_EQ(time_file({2003, 5, 9}), g.pc.files.contents("/door/GB2TIME.DAT"));
        // As for a missing one: the day is today's, its callers kept.
        EXPECT_EQ(daily_file({{"BRAM", 4}}), g.pc.files.contents("/door/BERY2.DAT"));
        EXPECT_EQ(4, g.door.ses.daily.searches_left);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameFixture g;
        g.load_caller();
        g.door.ses.daily = {};   // as at the start of a run
        g.pc.clock.set(c.today.year, c.today.month, c.today.day, 9, 30);
        if (c.stored) g.pc.files.put("/door/GB2TIME.DAT", time_file(*c.stored));
        if (c.day) g.pc.files.put("/door/BERY2.DAT", daily_file(*c.day));

        find_daily_record(g.door);

        EXPECT_EQ(time_file(c.new_day ? c.today : *c.stored),
                  g.pc.files.contents("/door/GB2TIME.DAT"));
        EXPECT_EQ(daily_file(c.after), g.pc.files.contents("/door/BERY2.DAT"));
        EXPECT_EQ(c.index, g.door.ses.daily_index);
        EXPECT_EQ(c.after[c.index].searches, g.door.ses.daily.searches_left);
        EXPECT_FALSE(g.pc.files.exists("/door/BERY2.DAX"));
        EXPECT_FALSE(g.pc.files.exists("/door/GB2TIME.DAX"));
    }
}

// Another node holds BERY2.DAT's lock as this one starts; while this one
// waits, the other adds its caller and lets go. The day check and the
// search then see that caller's record, and it is kept.
TEST(FindDailyRecord, ANodeThatStartsWhileAnotherAddsItsCallerKeepsThatRecord) {
    const struct {
        const char* what;
        std::optional<Date> stored;   // GB2TIME.DAT before either node
    } cases[] = {
        {"first callers ever", {}},
        {"first callers of a new day", Date{2026, 12, 11}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameFixture g;
        g.load_caller();
        g.door.ses.daily = {};
        if (c.stored) g.pc.files.put("/door/GB2TIME.DAT", time_file(*c.stored));
        g.pc.files.put("/door/BERY2.DAX", "");
        g.pc.later([&] {
            g.pc.files.put("/door/GB2TIME.DAT", time_file({2026, 12, 12}));
            g.pc.files.put("/door/BERY2.DAT", daily_file({{"WREN", 75}}));
            g.pc.files.remove("/door/BERY2.DAX");
        });

        find_daily_record(g.door);

        EXPECT_EQ(daily_file({{"WREN", 75}, {"BRAM", 75}}), g.pc.files.contents("/door/BERY2.DAT"));
        EXPECT_EQ(1, g.door.ses.daily_index);
        EXPECT_EQ(time_file({2026, 12, 12}), g.pc.files.contents("/door/GB2TIME.DAT"));
        EXPECT_FALSE(g.pc.files.exists("/door/BERY2.DAX"));
    }
}

// A call still in progress when another node starts the next day: that
// node replaces BERY2.DAT with a day holding only its own caller, at
// record 0. The call in progress, ending, must not write its record over
// that caller's (who would get a full day's searches back at the next
// call) nor past the end of the new day: it goes after it.
TEST(FindDailyRecord, ACallThatEndsAfterAnotherNodeStartedANewDayKeepsThatDay) {
    const struct {
        const char* what;
        std::vector<Caller> yesterday;   // BERY2.DAT as the call starts
        int index;                       // where the call's record was
        bool other_ends_first;
    } cases[] = {
        {"first caller of yesterday", {}, 0, false},
        {"first caller of yesterday, the other node ends first", {}, 0, true},
        {"third caller of yesterday", {{"MIRA", 40}, {"TOBIN", 12}}, 2, false},
        {"third caller of yesterday, the other node ends first", {{"MIRA", 40}, {"TOBIN", 12}}, 2,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameFixture g;
        g.pc.clock.set(2026, 12, 12, 23, 50);
        g.pc.files.put("/door/GB2TIME.DAT", time_file({2026, 12, 12}));
        if (!c.yesterday.empty()) g.pc.files.put("/door/BERY2.DAT", daily_file(c.yesterday));
        g.load_caller();
        g.door.ses.daily = {};
        find_daily_record(g.door);
        ASSERT_EQ(c.index, g.door.ses.daily_index);
        g.door.ses.daily.searches_left = 60;

        // The other node, past midnight.
        g.pc.clock.set(2026, 12, 13, 0, 5);
        Door other(g.pc.os);
        other.ses.program_dir = GameFixture::PROGRAM_DIR;
        other.ses.daily_path = g.door.ses.daily_path;
        other.ses.player.ident_name = "WREN";
        find_daily_record(other);
        ASSERT_EQ(daily_file({{"WREN", 75}}), g.pc.files.contents("/door/BERY2.DAT"));
        other.ses.records_read = true;
        other.ses.daily.searches_left = 70;

        if (c.other_ends_first) session::session_write_back(other.con, other.ses);
        session::session_write_back(g.door.con, g.door.ses);
        if (!c.other_ends_first) session::session_write_back(other.con, other.ses);

        EXPECT_EQ(daily_file({{"WREN", 70}, {"BRAM", 60}}), g.pc.files.contents("/door/BERY2.DAT"));
        EXPECT_EQ(time_file({2026, 12, 13}), g.pc.files.contents("/door/GB2TIME.DAT"));
        EXPECT_FALSE(g.pc.files.exists("/door/BERY2.DAX"));
    }
}

TEST(FindDailyRecord, FindsCallersPastTheFirst256) {
    GameFixture g;
    g.load_caller();
    std::vector<Caller> day;
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) names.push_back("CALLER " + std::to_string(i));
    for (const std::string& n : names) day.push_back({n.c_str(), 75});
    day.push_back({"BRAM", 9});
    g.pc.files.put("/door/GB2TIME.DAT", time_file({2026, 12, 12}));
    g.pc.files.put("/door/BERY2.DAT", daily_file(day));

    find_daily_record(g.door);

    EXPECT_EQ(300, g.door.ses.daily_index);
    EXPECT_EQ(9, g.door.ses.daily.searches_left);
    EXPECT_EQ(daily_file(day), g.pc.files.contents("/door/BERY2.DAT"));
    // The search gives the processor away every 25 records.
    EXPECT_GE(g.pc.waiter.calls, 12);
}

TEST(FindDailyRecord, TheCallerAfter65535IsAddedNotWrittenOverAnother) {
    GameFixture g;
    g.load_caller();
    g.pc.clock.set(2026, 12, 12, 9, 30);
    const std::string first = encode_daily({"WREN", 3});
    std::string day = first;
    day.reserve(65537 * DAILY_RECORD_SIZE);
    const std::string other = encode_daily({"SOMEONE", 75});
    for (int i = 1; i < 65536; ++i) day += other;
    g.pc.files.put("/door/GB2TIME.DAT", time_file({2026, 12, 12}));
    g.pc.files.put("/door/BERY2.DAT", day);

    find_daily_record(g.door);

    EXPECT_EQ(65536u, g.door.ses.daily_index);
    const std::string after = g.pc.files.contents("/door/BERY2.DAT");
    ASSERT_EQ(65537 * DAILY_RECORD_SIZE, after.size());
    EXPECT_EQ(first, after.substr(0, DAILY_RECORD_SIZE));
    EXPECT_EQ(encode_daily({"BRAM", 75}), after.substr(65536 * DAILY_RECORD_SIZE));
}

TEST(FindDailyRecord, ARunTimeErrorUnderALockGivesTheLockBack) {
    GameFixture g;
    g.load_caller();
    g.pc.clock.set(2026, 12, 12, 9, 30);
    g.pc.files.put("/door/GB2TIME.DAT", time_file({2026, 12, 12}));
    g.pc.files.put("/door/BERY2.DAT", daily_file({{"WREN", 3}}));
    g.pc.files.unreadable.insert("/DOOR/BERY2.DAT");    // there, but the read fails
    auto end = g.run([](Door& d) { find_daily_record(d); });
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(end->runtime_error);
    EXPECT_FALSE(g.pc.files.exists("/door/BERY2.DAX"));
    EXPECT_FALSE(g.pc.files.exists("/door/GB2TIME.DAX"));
}

}  // namespace
}  // namespace module
