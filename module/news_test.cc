/*
 * Checks each news entry line by line against the text the host shows. It also tests the locked
 * append against news files that are missing, already there, unreadable, ended by a Ctrl-Z mark,
 * cut short or unwritable. Each test builds its own EventsFixture, whose host directory holds no
 * LogNow.txt until a test puts one there. File names match regardless of case: LOGNOW.TXT is put
 * in one test and read back as LogNow.txt. Failing writes are run through f.run, whose result
 * tells how the program ended.
 */
#include <string>

#include <gtest/gtest.h>

#include "module/news.h"
#include "module/testing/events_fixture.h"

namespace module {
namespace {

using testing::crlf_lines;
using testing::EventsFixture;

using testing::SEPARATOR_25;
using testing::SEPARATOR_27;

// Width 27 gives a 50-character separator and width 25 a 48-character one; child entries use 27
// and Lost Warrior entries 25.
TEST(News, SeparatorsAreFiftyAndFortyEightLong) {
    EXPECT_EQ(SEPARATOR_27, news_separator(27));
    EXPECT_EQ(50u, news_separator(27).size());
    EXPECT_EQ(SEPARATOR_25, news_separator(25));
    EXPECT_EQ(48u, news_separator(25).size());
}

// Sex values 0 and 5 cover the character's two pronouns, and each Lost Warrior entry's line_3 is
// expected empty.
TEST(News, EntriesReadAsTheHostShowsThem) {
    const struct {
        const char* what;
        NewsEntry entry;
        NewsEntry want;
    } cases[] = {
        {"a man adopts a boy", news_child_adopted("Bram", 0, "Glenn", false),
         {"`# Bram `!found a child in the `#Dark Forest `!and adopted `2him.",
          "`$ His `%new son's `%name is `$Glenn.", SEPARATOR_27}},
        {"a woman adopts a girl", news_child_adopted("Mira", 5, "Suzanne", true),
         {"`# Mira `!found a child in the `#Dark Forest `!and adopted `2her.",
          "`$ Her `%new daughter's `%name is `$Suzanne.", SEPARATOR_27}},
        {"a girl goes to the orphanage", news_child_orphanage("Bram", "Karen", true),
         {"`$ Bram `0found a child in the `@Dark Forest `0and took `9her",
          "`0 to the Orphanage. `$Her `%name is `#Karen.", SEPARATOR_27}},
        {"a boy goes to the orphanage", news_child_orphanage("Mira", "Chris", false),
         {"`$ Mira `0found a child in the `@Dark Forest `0and took `9him",
          "`0 to the Orphanage. `$His `%name is `#Chris.", SEPARATOR_27}},
        {"a woman abandons a child", news_child_abandoned("Mira", 5, "Pamela"),
         {"`$ Mira `0found a lost child in the `@Dark Forest,  `0but `9she",
          "`0left `0 poor, `#Pamela `0there!  So very cruel and heartless!", SEPARATOR_27}},
        {"a man abandons a child", news_child_abandoned("Bram", 0, "Michael"),
         {"`$ Bram `0found a lost child in the `@Dark Forest,  `0but `9he",
          "`0left `0 poor, `#Michael `0there!  So very cruel and heartless!", SEPARATOR_27}},
        {"a man's romantic night", news_lost_warrior("Bram", 0, true),
         {"`$  Bram `%got laid by `!Lost Warrior `@Jasmine `%at the Inn.`% ", SEPARATOR_25, ""}},
        {"a woman's clean meeting", news_lost_warrior("Mira", 5, false),
         {"`$ Mira `%met the `!Lost Warrior `@David `%at the Inn.`% ", SEPARATOR_25, ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.want.line_1, c.entry.line_1);
        EXPECT_EQ(c.want.line_2, c.entry.line_2);
        EXPECT_EQ(c.want.line_3, c.entry.line_3);
    }
}

// With no file beforehand, the entry becomes the whole file, and the absent LogNow.txX shows the
// lock was released.
TEST(News, AppendCreatesAMissingFileAndLeavesNoLock) {
    EventsFixture f;
    ASSERT_FALSE(f.has_file("LogNow.txt"));
    append_news(f.pc.os, f.HOST_DIR, NEWS_FILE, news_child_adopted("Bram", 0, "Glenn", false));
    EXPECT_EQ(crlf_lines({"`# Bram `!found a child in the `#Dark Forest `!and adopted `2him.",
                          "`$ His `%new son's `%name is `$Glenn.", SEPARATOR_27}),
              f.file("LogNow.txt"));
    EXPECT_FALSE(f.has_file("LogNow.txX"));
}

TEST(News, AppendKeepsWhatIsThereAndSkipsAnEmptyThirdLine) {
    EventsFixture f;
    // The name is put in upper case, so the host's own line is kept only if the append reaches
    // that same file.
    f.pc.files.put(std::string(f.HOST_DIR) + "LOGNOW.TXT", "`2 The host's own news\r\n");
    // This entry's line_3 is empty, so only two lines are added.
    append_news(f.pc.os, f.HOST_DIR, NEWS_FILE, news_lost_warrior("Bram", 0, false));
    EXPECT_EQ(crlf_lines({"`2 The host's own news",
                          "`$ Bram `%met the `!Lost Warrior `@Jasmine `%at the Inn.`% ",
                          SEPARATOR_25}),
              f.file("LogNow.txt"));
}

TEST(News, AFileThatCannotBeReadIsAppendedToNotEmptied) {
    EventsFixture f;
    f.pc.files.put(std::string(f.HOST_DIR) + "LogNow.txt", "`2 The host's own news\r\n");
    // With the file unreadable, the append still keeps the old line and adds the entry after it.
    f.pc.files.unreadable.insert("/VELM/LOGNOW.TXT");
    append_news(f.pc.os, f.HOST_DIR, NEWS_FILE, news_lost_warrior("Bram", 0, false));
    EXPECT_EQ(crlf_lines({"`2 The host's own news",
                          "`$ Bram `%met the `!Lost Warrior `@Jasmine `%at the Inn.`% ",
                          SEPARATOR_25}),
              f.file("LogNow.txt"));
}

TEST(News, AppendGoesBeforeAnEndOfFileMark) {
    EventsFixture f;
    // A trailing Ctrl-Z is dropped and the entry takes its place, so the result holds no mark.
    f.pc.files.put(std::string(f.HOST_DIR) + "LogNow.txt", "`2 The host's own news\r\n\x1A");
    append_news(f.pc.os, f.HOST_DIR, NEWS_FILE, news_lost_warrior("Bram", 0, false));
    EXPECT_EQ(crlf_lines({"`2 The host's own news",
                          "`$ Bram `%met the `!Lost Warrior `@Jasmine `%at the Inn.`% ",
                          SEPARATOR_25}),
              f.file("LogNow.txt"));
}

// A mark with a later line after it is not the news's end: the later line
// stays, and the entry follows it.
TEST(News, ALineAfterAnEndOfFileMarkIsKept) {
    EventsFixture f;
    // Here the mark stays where it was, because a line follows it.
    const std::string before = "`2 The host's own news\r\n\x1A`2 A later line\r\n";
    f.pc.files.put(std::string(f.HOST_DIR) + "LogNow.txt", before);
    append_news(f.pc.os, f.HOST_DIR, NEWS_FILE, news_lost_warrior("Bram", 0, false));
    EXPECT_EQ(before + crlf_lines({"`$ Bram `%met the `!Lost Warrior `@Jasmine `%at the Inn.`% ",
                                   SEPARATOR_25}),
              f.file("LogNow.txt"));
}

// The host's news cut short (its last line without a line end): the entry
// starts on a line of its own, before a Ctrl-Z too.
TEST(News, AnEntryNeverRunsOntoALineCutShort) {
    // Both endings are tried; in each, the cut line gets its CR LF, and any Ctrl-Z is gone.
    for (const char* end : {"", "\x1A"}) {
        SCOPED_TRACE(*end ? "with Ctrl-Z" : "without Ctrl-Z");
        EventsFixture f;
        f.pc.files.put(std::string(f.HOST_DIR) + "LogNow.txt",
                       std::string("`2 The host's own news\r\n`2 Cut") + end);
        append_news(f.pc.os, f.HOST_DIR, NEWS_FILE, news_lost_warrior("Bram", 0, false));
        EXPECT_EQ(crlf_lines({"`2 The host's own news", "`2 Cut",
                              "`$ Bram `%met the `!Lost Warrior `@Jasmine `%at the Inn.`% ",
                              SEPARATOR_25}),
                  f.file("LogNow.txt"));
    }
}

TEST(News, ANewsFileThatCannotBeCreatedIsNotLeftEmpty) {
    EventsFixture f;
    // With no file and every write failing, the run ends in a run-time error, and neither the news
    // file nor its lock is left.
    f.pc.files.failing_writes.insert("/VELM/LOGNOW.TXT");
    auto end = f.run([](Door& d) {
        append_news(d.os, d.ses.config.host_dir, NEWS_FILE, news_lost_warrior("Bram", 0, false));
    });
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(end->runtime_error);
    EXPECT_FALSE(f.has_file("LogNow.txt"));
    EXPECT_FALSE(f.has_file("LogNow.txX"));
}

TEST(News, CreateEmptiesTheFile) {
    EventsFixture f;
    // An arbitrary name is used, and its old content is discarded.
    f.pc.files.put(std::string(f.HOST_DIR) + "Other.txt", "old\r\n");
    create_news_file(f.pc.os, f.HOST_DIR, "Other.txt");
    EXPECT_TRUE(f.has_file("Other.txt"));
    EXPECT_EQ("", f.file("Other.txt"));
}

TEST(News, AFailedWriteIsARunTimeError) {
    EventsFixture f;
    // The empty file is already there, so the failing write is the append to it.
    f.pc.files.put(std::string(f.HOST_DIR) + "LogNow.txt", "");
    f.pc.files.failing_writes.insert("/VELM/LOGNOW.TXT");
    auto end = f.run([](Door& d) {
        append_news(d.os, d.ses.config.host_dir, NEWS_FILE, news_lost_warrior("Bram", 0, false));
    });
    ASSERT_TRUE(end.has_value());
    EXPECT_TRUE(end->runtime_error);
}

}  // namespace
}  // namespace module
