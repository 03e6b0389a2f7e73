/*
 * Drives the Lost Warrior event through EventsFixture and checks what it leaves behind: the screen
 * text, the letter appended to the caller's MAILn.dat, the entry added to LogNow.txt, and the
 * character's lays and experience. Each test builds its own fixture. By default the caller is
 * record 0, Bram, a man with 3400 experience, unmarried and with clean mode off; record 3 is Mira,
 * a woman. f.play answers the event's question, "Y" to help and "N" to run away. The Inn scene
 * depends on sex, clean mode and marriage, and the later tests pin down where the experience gain
 * is clipped.
 */
#include <string>

#include <gtest/gtest.h>

#include "module/events.h"
#include "module/game_ops.h"
#include "module/testing/events_fixture.h"
#include "session/exit_hook.h"

namespace module {
namespace {

using testing::crlf_lines;
using testing::EventsFixture;

// Expected mail lines are compared verbatim, backtick codes included; RULE follows each heading
// and CLOSING ends every letter.
const char* const RULE = "`0-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-";
const char* const CLOSING = "`%   -=-=-=-   -=-=-=   -=-=-=-   -=-=-=- ";
using testing::SEPARATOR_25;

TEST(LostWarrior, AnUnmarriedManWithCleanModeOffSpendsARomanticNight) {
    EventsFixture f;
    f.play(event_lost_warrior, "Y");
    EXPECT_TRUE(f.shows("  \"Hail, Warrior!  My name is Jasmine, she says."));
    EXPECT_TRUE(f.shows("You look at Jasmine, and your eyes wander over her gorgeous curves.  Wow!"));
    EXPECT_TRUE(f.shows("  Will you help her out?  [Y/n] Y"));
    EXPECT_TRUE(f.shows("  You tell Jasmine the way out of the Forest.  \"Oh, thank you,"));
    EXPECT_TRUE(f.shows("   You can't wait for that encounter with the beautiful Jasmine!"));
    // crlf_lines ends every line with CR LF, so the final empty string leaves a blank line at the
    // letter's end.
    EXPECT_EQ(crlf_lines({
                  "`2",
                  "`#     Romantic Inn Encounter!",
                  RULE,
                  "`#  Later that evening, you arrive at Jasmine's room back at the Inn.",
                  "  `#You quickly open the door, and there stands `@Jasmine `%Nude!",
                  "",
                  "`#  You follow her to the bed, where she slowly undresses you...",
                  "`#  You and `@Jasmine `#make passionate love for several hours!",
                  "",
                  "`$  You `#GAIN `0221 `$Experience points!",
                  "`$  You `#GAIN `$1 Lay point!",
                  CLOSING,
                  "",
              }),
              f.file("MAIL0.dat"));
    // A romantic night gives one lay point and 221 experience on top of the 3400 the fixture
    // starts with.
    EXPECT_EQ(1, f.player().lays);
    EXPECT_EQ(3400 + 221, f.player().experience);
    // No news file yet: the entry starts one rather than ending the game.
    EXPECT_EQ(crlf_lines({"`$  Bram `%got laid by `!Lost Warrior `@Jasmine `%at the Inn.`% ",
                          SEPARATOR_25}),
              f.file("LogNow.txt"));
    // Once the event is done, neither lock file (the name with its last letter turned to X) is
    // left behind.
    EXPECT_FALSE(f.has_file("MAIL0.daX"));
    EXPECT_FALSE(f.has_file("LogNow.txX"));
}

// The mail goes first: when it cannot be written, the run-time error's
// write-back stores the caller's record without the Inn's experience and
// lay point, since the scene never reached the Inn.
TEST(LostWarrior, AMailFileThatCannotBeWrittenGainsNothing) {
    EventsFixture f;
    // An empty mail file is put first so that the failing write is to a file already there; the
    // upper-case path in failing_writes still names the file put as MAIL0.dat.
    f.pc.files.put(std::string(f.HOST_DIR) + "MAIL0.dat", "");
    f.pc.files.failing_writes.insert("/VELM/MAIL0.DAT");
    // The stored record is encoded before the run, so that both the file's copy and the in-memory
    // player can be compared byte for byte afterwards.
    const std::string stored_before = encode_player(f.stored_player(0));
    // The hook is what writes the caller's record back when the run ends in a run-time error.
    session::install_session_exit_hook(f.door.con, f.door.ses);
    // The answer is queued on the caller's line before the run, since the event reads it from
    // there.
    f.pc.line.send_from_caller("Y       ");
    // run_program returns how the program ended instead of letting the run-time error end the
    // test.
    const platform::ProgramEnd end =
        platform::run_program(f.pc.os.runtime, [&] { event_lost_warrior(f.door); });
    EXPECT_TRUE(end.runtime_error);
    EXPECT_EQ(101, end.code);
    EXPECT_EQ(stored_before, encode_player(f.stored_player(0)));
    EXPECT_EQ(stored_before, encode_player(f.player()));
    // The failed write left the mail file as it was, still empty.
    EXPECT_EQ("", f.file("MAIL0.dat"));
}

TEST(LostWarrior, AWomanWithCleanModeOnChatsAtASmallTable) {
    EventsFixture f;
    f.load_caller(3);   // Mira
    f.door.ses.drop.clean_mode = true;
    // With an empty LogNow.txt already there, the entry is appended to it, and the result is the
    // same as when the file is created.
    f.pc.files.put(std::string(f.HOST_DIR) + "LogNow.txt", "");
    f.play(event_lost_warrior, "Y");
    EXPECT_TRUE(f.shows("  \"Hail, Warrior!  My name is David, he says."));
    EXPECT_TRUE(f.shows("You look at David, a handsome, strong warrior.  He is surely a gentleman."));
    EXPECT_TRUE(f.shows("  Will you help him out?  [Y/n] Y"));
    EXPECT_TRUE(f.shows("   You can't wait for that encounter with the handsome David!"));
    EXPECT_EQ(crlf_lines({
                  "`2",
                  "`#     Clean Inn Encounter!",
                  RULE,
                  "`#  Later that evening, you arrive at David's room back at the Inn.",
                  "  `#You quickly open the door, and there stands `@David `#waiting.",
                  "  `#for you.  `$You sit down beside `$him `$at a small table.",
                  "",
                  "`!  You spend the night chatting with `0David `!about the `@Morvath`2.",
                  "",
                  "`$  You `#GAIN `0221 `$Experience points!",
                  CLOSING,
                  "",
              }),
              f.file("MAIL3.dat"));
    // Clean mode gives no lay point, though the letter still tells of the 221 experience.
    EXPECT_EQ(0, f.player().lays);
    EXPECT_EQ(crlf_lines({"`$ Mira `%met the `!Lost Warrior `@David `%at the Inn.`% ", SEPARATOR_25}),
              f.file("LogNow.txt"));
}

TEST(LostWarrior, AMarriedCharacterRemembersTheSpouse) {
    EventsFixture f;
    // Setting spouse_name directly marks the caller as married; the older letter shows that the
    // new one is appended after the mail already there.
    f.door.game.spouse_name = "Quenna";
    f.pc.files.put(std::string(f.HOST_DIR) + "MAIL0.dat", "`2 An older letter\r\n");
    f.play(event_lost_warrior, "Y");
    EXPECT_TRUE(f.shows("You look at Jasmine, and your eyes wander over her gorgeous curves.  Wow!"));
    EXPECT_EQ(crlf_lines({
                  "`2 An older letter",
                  "`2",
                  "`#     Romantic Inn Encounter!",
                  RULE,
                  "`#  Later that evening, you arrive at Jasmine's room back at the Inn.",
                  "  `#You quickly open the door, and there stands `@Jasmine `#waiting.",
                  "  `#for you.  `$You sit down beside `$her `$on the nearby bed.",
                  "",
                  "`#  You begin to kiss, but then you remember `$Quenna`#, your spouse.",
                  "`!  You spend the night chatting with `0Jasmine `!about the `@Morvath`2.",
                  "",
                  "`$  You `#GAIN `0221 `$Experience points!",
                  CLOSING,
                  "",
              }),
              f.file("MAIL0.dat"));
    // Marriage turns the romantic scene into a kiss cut short with no lay point, and the news uses
    // the one-space "met" wording.
    EXPECT_EQ(0, f.player().lays);
    EXPECT_EQ(crlf_lines({"`$ Bram `%met the `!Lost Warrior `@Jasmine `%at the Inn.`% ", SEPARATOR_25}),
              f.file("LogNow.txt"));
}

// A mail file cut short after its last line: the letter starts on a line
// of its own rather than running onto that line.
TEST(LostWarrior, TheLetterNeverRunsOntoAMailLineCutShort) {
    EventsFixture f;
    f.pc.files.put(std::string(f.HOST_DIR) + "MAIL0.dat", "`2 An older letter\r\n`2 Cut");
    f.play(event_lost_warrior, "Y");
    // find returning 0 shows the older lines come first and unchanged, apart from the line end
    // added after the cut line.
    EXPECT_EQ(0u, f.file("MAIL0.dat").find("`2 An older letter\r\n`2 Cut\r\n`2\r\n"
                                           "`#     Romantic Inn Encounter!\r\n"))
        << f.file("MAIL0.dat");
}

// Together the four cases show clean mode overriding marriage: only the married caller with clean
// mode off gets the kiss line, and only the unmarried caller with clean mode off gets the lay
// point and the got-laid news.
TEST(LostWarrior, TheInnSceneFollowsSexCleanModeAndMarriage) {
    const struct {
        const char* what;
        std::uint16_t record;   // 0 Bram (male), 3 Mira (female)
        bool clean_mode;
        const char* spouse;
        const char* heading;
        const char* story;      // the line after the door opens
        bool kiss, lay;
        const char* news;
    } cases[] = {
        {"woman, romantic", 3, false, "", "`#     Romantic Inn Encounter!",
         "  `#You quickly open the door, and there stands `@David `%Nude!", false, true,
         "`$  Mira `%got laid by `!Lost Warrior `@David `%at the Inn.`% "},
        {"man, clean", 0, true, "", "`#     Clean Inn Encounter!",
         "  `#for you.  `$You sit down beside `$her `$at a small table.", false, false,
         "`$ Bram `%met the `!Lost Warrior `@Jasmine `%at the Inn.`% "},
        {"married woman, clean mode off", 3, false, "Dorrivask", "`#     Romantic Inn Encounter!",
         "  `#for you.  `$You sit down beside `$him `$on the nearby bed.", true, false,
         "`$ Mira `%met the `!Lost Warrior `@David `%at the Inn.`% "},
        {"married man, clean mode on", 0, true, "Quenna", "`#     Clean Inn Encounter!",
         "  `#for you.  `$You sit down beside `$her `$at a small table.", false, false,
         "`$ Bram `%met the `!Lost Warrior `@Jasmine `%at the Inn.`% "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EventsFixture f;
        f.load_caller(c.record);
        f.door.ses.drop.clean_mode = c.clean_mode;
        f.door.game.spouse_name = c.spouse;
        f.play(event_lost_warrior, "Y");
        // Mail is named by record number, so Mira's letter is in MAIL3.dat.
        const std::string mail = f.file(c.record == 0 ? "MAIL0.dat" : "MAIL3.dat");
        // A text counts only when CR LF follows it, so a longer line that merely starts with it
        // does not match.
        const auto has = [&](const std::string& line) {
            return mail.find(line + "\r\n") != std::string::npos;
        };
        EXPECT_TRUE(has(c.heading)) << mail;
        EXPECT_TRUE(has(c.story)) << mail;
        // With an empty spouse, the expected text names no one, so for the unmarried cases this
        // checks that no kiss line of that form appears.
        EXPECT_EQ(c.kiss, has("`#  You begin to kiss, but then you remember `$" +
                              std::string(c.spouse) + "`#, your spouse."));
        EXPECT_EQ(c.lay, has("`$  You `#GAIN `$1 Lay point!"));
        EXPECT_EQ(c.lay ? 1 : 0, f.player().lays);
        EXPECT_EQ(crlf_lines({c.news, SEPARATOR_25}), f.file("LogNow.txt"));
    }
}

// Four starting totals trace the clipping: one million gains the full 60000, zero gains only 1,
// 1999990000 gains 10000 and 2000000000 gains nothing, so the last two stop the total at
// 2000000000.
TEST(LostWarrior, ExperienceGainIsCappedAt60000) {
    const struct { std::int32_t experience, gain; } cases[] = {
        {1000000, 60000}, {0, 1}, {1999990000, 10000}, {2000000000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.experience);
        EventsFixture f;
        f.player().experience = c.experience;
        f.play(event_lost_warrior, "Y");
        // The gain is looked for as the letter tells it, formatted by format_number.
        EXPECT_NE(std::string::npos,
                  f.file("MAIL0.dat").find("`$  You `#GAIN `0" + format_number(c.gain) +
                                           " `$Experience points!\r\n"));
        EXPECT_EQ(c.experience + c.gain, f.player().experience);
    }
}

TEST(LostWarrior, AStoredExperienceAtTheBottomOfItsFieldStaysThere) {
    EventsFixture f;
    f.player().experience = INT32_MIN;
    f.play(event_lost_warrior, "Y");
    // The Inn's negative share is told as worked out; only the sum is held.
    EXPECT_NE(std::string::npos,
              f.file("MAIL0.dat").find("`$  You `#GAIN `0-139,586,437 `$Experience points!\r\n"));
    // The stored total stays at INT32_MIN rather than taking on the negative gain.
    EXPECT_EQ(INT32_MIN, f.player().experience);
}

TEST(LostWarrior, RunningAwayChangesNothing) {
    EventsFixture f;
    // Encoding the whole record compares every field, not just experience and lays.
    const std::string before = encode_player(f.player());
    f.play(event_lost_warrior, "N");
    EXPECT_TRUE(f.shows(" You run away, as fast as you can!  Scare-dy-cat!"));
    EXPECT_EQ(before, encode_player(f.player()));
    // Running away writes no mail and no news, not even an empty file.
    EXPECT_FALSE(f.has_file("MAIL0.dat"));
    EXPECT_FALSE(f.has_file("LogNow.txt"));
}

}  // namespace
}  // namespace module
