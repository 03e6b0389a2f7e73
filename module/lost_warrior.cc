// The Lost Warrior: a warrior of the other sex, lost in the forest, whom
// the caller may help. The screen tells the meeting; the Inn scene that
// follows goes into the caller's host mail file, and a line into the news.
// Clean mode, or being married, keeps the Inn scene clean.
#include <algorithm>
#include <string>
#include <vector>

#include "module/arith.h"
#include "module/events.h"
#include "module/format.h"
#include "module/game_ops.h"
#include "module/news.h"
#include "platform/dos_file.h"
#include "session/lock_file.h"

namespace module {
namespace {

bool male(const PlayerRecord& p) { return p.sex == 0; }
std::string ww(const PlayerRecord& p, int form) { return std::string(warrior_word(form, p.sex)); }

void meet_the_warrior(Door& d, const PlayerRecord& p) {
    blank(d);
    say(d, "`%Something moves in the shadows between the trees...");
    say(d, "`%Suddenly a warrior jumps out onto the path in front of you!");
    blank(d);
    say(d, "`2  \"Hail, Warrior!  `2My name is `$" + ww(p, 1) + "`9");
    say(d, "`9  \"I have been lost in this forest for days and days!`7");
    blank(d);
    say_on(d, "`%  \"Show me the way out, `#and I will make it worth your time,\" ");
    console::write_text(d.con, ww(p, 2));
    blank(d);
}

void look_at_the_warrior(Door& d, const PlayerRecord& p) {
    console::write_text(d.con, "You look at ");
    std::string look;
    if (d.ses.drop.clean_mode)
        look = male(p) ? ", a tall, beautiful warrior.  She is obviously a lady."
                       : ", a handsome, strong warrior.  He is surely a gentleman.";
    else
        look = male(p) ? ", and your eyes wander over her gorgeous curves.  `#Wow!"
                       : ", and you admire his broad shoulders and rippling muscles.  `#Wow!";
    say(d, "`@" + ww(p, 3) + "`%" + look + "`$");
}

void walk_off_together(Door& d, const PlayerRecord& p) {
    blank(d);
    say(d, "`2  You tell `%" + ww(p, 3) + " `2the way out of the Forest.  `%\"Oh, thank you,");
    say(d, "`%  and meet me in my room at the Inn tonight,\" " + ww(p, 2));
    blank(d);
    say(d, "`!  There is a very promising look in " + ww(p, 7) + " eyes.");
    say(d, "`!  This could turn out to be an interesting night...");
    blank(d);
    say(d, "`%  The two of you walk off together towards the edge of the forest.");
    blank(d);
    say(d, "`#   You can't wait for that encounter with `$" + ww(p, 6) + "!");
    blank(d);
}

// "`0" and "-=" 34 times and "-".
std::string mail_rule() {
    std::string rule = "`0";
    for (int i = 0; i < 34; ++i) rule += "-=";
    return rule + "-";
}

// The night at the Inn as the host will show it from the mail file, and
// what it gains the caller.
struct InnNight {
    std::vector<std::string> mail;
    std::int32_t experience = 0;
    std::int32_t lays = 0;
};

InnNight spend_the_night(const Door& d, const PlayerRecord& p, bool clean_encounter) {
    const bool clean_mode = d.ses.drop.clean_mode;
    InnNight night;
    std::vector<std::string>& mail = night.mail;
    mail = {
        "`2",
        clean_mode ? "`#     Clean Inn Encounter!" : "`#     Romantic Inn Encounter!",
        mail_rule(),
        "`#  Later that evening, you arrive at " + ww(p, 3) + "'s room back at the Inn.",
    };
    const std::string opening = "  `#You quickly open the door, and there stands `@" + ww(p, 3);
    if (clean_encounter) {
        mail.push_back(opening + " `#waiting.");
        mail.push_back("  `#for you.  `$You sit down beside `$" + ww(p, 4) +
                       (clean_mode ? " `$at a small table." : " `$on the nearby bed."));
        mail.push_back("");
        if (!clean_mode)
            mail.push_back("`#  You begin to kiss, but then you remember `$" + d.game.spouse_name +
                           "`#, your spouse.");
        mail.push_back("`!  You spend the night chatting with `0" + ww(p, 3) +
                       " `!about the `@Morvath`2.");
        mail.push_back("");
    } else {
        mail.push_back(opening + " `%Nude!");
        mail.push_back("");
        mail.push_back("`#  You follow " + ww(p, 4) + " to the bed, where " + ww(p, 5) +
                       " slowly undresses you...");
        mail.push_back("`#  You and `@" + ww(p, 3) + " `#make passionate love for several hours!");
        mail.push_back("");
    }
    night.experience = std::min(
        clamp_change(p.experience, percent_of(p.experience, 0.065), 2000000000, 0, Direction::UP),
        60000);
    mail.push_back("`$  You `#GAIN `0" + format_number(night.experience) + " `$Experience points!");
    if (!clean_encounter) {
        night.lays = clamp_change(p.lays, 1, 32000, 0, Direction::UP);
        mail.push_back("`$  You `#GAIN `$1 Lay point!");
    }
    mail.push_back("`%   -=-=-=-   -=-=-=   -=-=-=-   -=-=-=- ");
    mail.push_back("");
    return night;
}

void send_mail(Door& d, const std::vector<std::string>& lines) {
    platform::Services& os = d.os;
    const std::string path = mail_path(d.ses.config.host_dir, d.ses.drop.player_record_number);
    session::FileLock lock(os.files, os.clock, path);
    // A new mail file is created holding the letter, in one step; one that
    // is there (readable or not) is appended to.
    if (session::file_exists(os.files, path) || !platform::create_text(os.files, path, lines))
        platform::append_text(os.files, path, lines);
    lock.release();
}

}  // namespace

std::string_view warrior_word(int form, std::uint8_t sex) {
    static constexpr std::string_view WORDS[7][2] = {
        {"Jasmine, `2she says.", "David, `2he says."},
        {"she says.", "he says."},
        {"Jasmine", "David"},
        {"her", "him"},
        {"she", "he"},
        {"the beautiful `@Jasmine", "the handsome `@David"},
        {"her", "his"},
    };
    return WORDS[form - 1][sex == 5 ? 1 : 0];
}

std::string mail_path(const std::string& host_dir, std::uint16_t player_record_number) {
    return formats::mail_path(host_dir, player_record_number);
}

void event_lost_warrior(Door& d) {
    PlayerRecord& p = d.ses.player;
    const bool clean_encounter = d.ses.drop.clean_mode || !d.game.spouse_name.empty();
    meet_the_warrior(d, p);
    look_at_the_warrior(d, p);
    blank(d);
    console::write_text(d.con, male(p) ? "  Will you help her out?" : "  Will you help him out?");
    if (console::ask_yes_no(d.con) == 'N') {
        blank(d);
        say(d, "`2 You run away, as fast as you can!  `@Scare-dy-cat!");
        blank(d);
        console::more_prompt(d.con);
        return;
    }
    walk_off_together(d, p);
    // The gains are the Inn's: they count only once the scene has reached
    // the mail file, so a mail file that cannot be written (a run-time
    // error, which writes the record back) leaves them out.
    const InnNight night = spend_the_night(d, p, clean_encounter);
    send_mail(d, night.mail);
    p.experience = add_within(p.experience, night.experience);
    p.lays = add_within(p.lays, night.lays);
    // The host may not have started today's news yet: the entry creates it
    // rather than ending the caller's game.
    append_news(d.os, d.ses.config.host_dir, NEWS_FILE,
                news_lost_warrior(p.name, p.sex, !clean_encounter));
    console::more_prompt(d.con);
}

}  // namespace module
