// The way into the forest and the way out: intro line, title screen (with
// the ANSI splash for ANSI callers), the too-tired check, the signpost, and
// the horse or fairy of the exit event.
#include "module/title.h"

#include <string>
#include <string_view>

#include "module/daily_files.h"
#include "module/format.h"
#include "module/game_ops.h"
#include "module/player_file.h"

namespace module {
namespace {

// The signpost's frame is "-=" 25 times; each text line fills the same
// width after its leading blank.
constexpr int SIGN_WIDTH = 50;
// The indent shared by the frame and the text lines.
constexpr std::string_view SIGN_INDENT = "         ";
// Each line is padded to 49 visible characters after its leading blank. The first line has 43
// visible characters once its codes are removed, so 6 spaces follow it.
constexpr std::string_view SIGN_TEXT[] = {
    "Near `@`#The Dark Forest `0stands an old signpost",
    "carved all over with runes that give directions",
    "to Adventure.  One weathered rune, cut deeper",
    "than the rest, points the way to the fabled",
    "`%Glombery`0.  Only the brave will ever find it:",
    "those who dare to enter the dark `#Forest!",
};

void write_lines(console::Console& c, std::initializer_list<std::string_view> lines) {
    for (std::string_view l : lines) write_coded(c, l, LINE_END);
}

// The frame is the indent plus 25 pairs of "-=", 50 characters, and each text line matches it: a
// blank, the text, then padding up to 49.
void signpost(Door& d) {
    std::string frame_line = std::string(SIGN_INDENT) + "`0";
    for (int i = 0; i < SIGN_WIDTH / 2; ++i) frame_line += "-=";
    write_line(d.con, "");
    write_coded(d.con, frame_line, LINE_END);
    for (std::string_view text : SIGN_TEXT) {
        // Colour codes are removed before measuring, so they do not shorten the padding.
        const int width = static_cast<int>(strip_codes(text).size());
        write_coded(d.con,
                    std::string(SIGN_INDENT) + "`0 " + std::string(text) +
                        spaces(SIGN_WIDTH - 1 - width),
                    LINE_END);
    }
    write_coded(d.con, frame_line, LINE_END);
    write_line(d.con, "");
    write_coded(d.con, "              `2(`#C`2)`!ontinue into the Forest", LINE_END);
    write_coded(d.con, "              `2(`#R`2)`!un back to Town", LINE_END);
}

// Shown only when no searches are left, and only after the title screen.
void too_tired(Door& d) {
    write_line(d.con, "");
    write_lines(d.con, {"`#You're too tired to search the `5Forest`2 today.",
                        "`#  Or to look for that `5Glombery`2 today."});
    write_line(d.con, "");
    write_coded(d.con, "`7Get on home now, and get some `!sleep, `7buddy.", LINE_END);
    write_line(d.con, "");
    console::more_prompt(d.con);
}

// The splash picture: a toadstool in a bog at night. Each letter is one
// cell: R red, Y yellow, G dark grey, B blue, b blue shade, g grey shade.
struct Ink { char key; const char* sgr; std::uint8_t glyph; };
// Maps each letter of the splash art to a colour sequence and a glyph byte. Letters that are not
// listed here produce nothing.
constexpr Ink INKS[] = {
    {'R', "\x1b[0;31m", 0xDB}, {'Y', "\x1b[1;33m", 0xDB}, {'y', "\x1b[1;33m", 0xFA},
    {'G', "\x1b[1;30m", 0xDB}, {'g', "\x1b[1;30m", 0xB1}, {'B', "\x1b[0;34m", 0xDB},
    {'b', "\x1b[0;34m", 0xB0},
};
constexpr std::string_view SPLASH[] = {
    "  y           RRRRRRRRRRRR           y",
    "          RRRRRYYRRRRRRRRYYRRRR",
    "  y    RRRRRYYYYRRRRRRRRRRYYYYRRRR        y",
    "     RRRRRRRRYYRRRRRYYYRRRRRRYYRRRRRR",
    "    RRRRRRRRRRRRRRRRYYYRRRRRRRRRRRRRRR",
    "       gggggggggggGGGGGGgggggggggggg",
    " y               GGGGGG              y",
    "   GG            GGGGGG           GG",
    "  GGGG  bbbbbbbbGGGGGGGGbbbbbbbb GGGG",
    " bbbbbbbbBBBBBBBBBBBBBBBBBBBBBBBbbbbbbbbb",
    "    bbbbbbbbbbbBBBBBBBBBBBBbbbbbbbbbbb",
};

// Begins with the ANSI cursor-forward sequence to shift the picture right, and ends with an
// attribute reset so later text keeps the default colours.
std::string splash_line(std::string_view art) {
    std::string out = "\x1b[12C";
    const char* current = nullptr;
    for (char key : art) {
        // A blank keeps the current colour, so a run of the same ink broken by blanks does not
        // send its colour again.
        if (key == ' ') {
            out += ' ';
            continue;
        }
        for (const Ink& ink : INKS) {
            if (ink.key != key) continue;
            // The colour sequence is sent only when it differs from the one last sent.
            if (current != ink.sgr) out += ink.sgr;
            current = ink.sgr;
            out += static_cast<char>(ink.glyph);
        }
    }
    return out + "\x1b[0m";
}

// Horse: lost when the caller has one, else a stallion comes along.
void horse_event(Door& d) {
    PlayerRecord& p = d.ses.player;
    write_line(d.con, "");
    if (p.horse == 1) {
        write_lines(d.con, {"`%  As you walk back to your horse, a branch cracks somewhere",
                            "`%  in the trees.  The startled beast rears up, whinnies, and",
                            "`%  gallops off into the forest, never to be seen again."});
        write_line(d.con, "");
        write_coded(d.con, "`@  Sorry, but You just `@LOST `%your `$Horse!", LINE_END);
        p.horse = 0;
    } else {
        write_lines(d.con, {"`%  On your way back to town, a magnificent `$White Stallion",
                            "`%  trots out of the trees and walks right up to you.  You",
                            "`%  offer it an apple from your pack; it munches happily,",
                            "`%  nuzzles your shoulder, and decides to stay with you."});
        write_line(d.con, "");
        write_coded(d.con, "`!  You `#GAIN `!a `!Horse!", LINE_END);
        p.horse = 1;
    }
    console::more_prompt(d.con);
}

// Fairy: lost when the caller carries one, else one flies in.
void fairy_event(Door& d) {
    bool& fairy = d.ses.drop.has_fairy;
    if (fairy) {
        write_lines(d.con, {"`%  You trip over a tree root and tumble head over heels.",
                            "`%  Your pocket flaps open, and your little Fairy slips out",
                            "`%  and flutters away into the dark branches."});
        write_line(d.con, "");
        write_lines(d.con, {"`%  You just `#LOST `%your `9Fairy!",
                            "`#  Sorry, your life insurance policy just got cancelled."});
        fairy = false;
    } else {
        write_lines(d.con, {"`%  Something small and glowing zips out of the trees and",
                            "`%  straight into your pocket.  You peek inside: a Fairy!"});
        write_line(d.con, "");
        write_lines(d.con, {"`9Your new-found `@Fairy `9is a welcome surprise present.",
                            "`%He'll restore your life if you get killed - sometimes."});
        fairy = true;
    }
    write_line(d.con, "");
    console::more_prompt(d.con);
}

}  // namespace

// Starts the trip and ends the program: every path runs into quit_to_host, which halts.
void begin_trip(Door& d) {
    write_coded(d.con,
                "`0Y`2ou begin the hike to the `#F`5orest, `2to find the `$G`2lombery ...",
                LINE_END);
    // Cleared before read_player looks up the spouse, so a name from an earlier read cannot stay.
    d.game.spouse_name.clear();
    read_player(d);
    title_screen(d);
    // A caller with no searches left sees the title, then the too-tired screen, and leaves without
    // the signpost.
    if (d.ses.daily.searches_left <= 0) {
        too_tired(d);
        quit_to_host(d);
    }
    signpost(d);
    // 'c' is the default answer. R and Q fall through to quit_to_host just as leaving the forest
    // menu does.
    const char key = console::ask_choice(d.con, 'c', "CRQ", "`$" + d.ses.player.name);
    if (key == 'C') forest_menu(d);
    quit_to_host(d);
}

// Puts the caller's daily record in memory and marks both records as read, then shows the splash
// to callers with a high enough graphics mode, then the title text.
void title_screen(Door& d) {
    find_daily_record(d);
    // Both of the caller's records are in memory now; from here on the
    // write-back may store them. (An end before this point leaves the
    // stored records alone: nothing has changed them yet.)
    d.ses.records_read = true;
    // Only graphics modes above 2 get the splash; tests set mode 2 to skip it.
    if (d.con.door.graphics_mode > 2) glombery_splash(d);

    console::clear_screen(d.con);
    // Reseeds the generator before the game's draws begin.
    d.os.random.randomize();
    const session::ModuleConfig& cfg = d.ses.config;
    write_line(d.con, "");
    write_lines(d.con, {"     `@T`#he `@F`#orest `@G`#lombery `%v2.00",
                        "     `$v2.00 released on: `0April 03, 2003"});
    write_line(d.con, "");
    write_coded(d.con, "`%     Kept alive in the deep woods by `@the Glombery Keepers`%, `02002-2003",
                LINE_END);
    write_line(d.con, "");
    write_coded(d.con, "    `$ Graciously ran by:  ", NO_LINE_END);
    write_coded(d.con,
                "`@" + cfg.sysop_first_name + " `@" + cfg.sysop_last_name + ", " + cfg.bbs_name,
                LINE_END);
}

void glombery_splash(Door& d) {
    write_line(d.con, "\x1b[?7h\x1b[40m\x1b[2J\x1b[40m");
    for (int i = 0; i < 3; ++i) write_line(d.con, "");
    for (std::string_view art : SPLASH) write_line(d.con, splash_line(art));
    // The trailing cursor-back sequence returns to the left margin after the indented text.
    write_line(d.con, "\x1b[11C\x1b[1;5;36mHOW LONG CAN YOU HOLD IT !!!!\x1b[0m\x1b[255D");
    write_line(d.con, "");
    write_lines(d.con, {"`2   Deep in the `#Dark Forest`2 something bubbles and waits.",
                        "`2   Many have gone looking for it.  Few came back smiling.",
                        "`0   The Forest Glombery `2- a side trip for weary warriors,",
                        "`2   kept by the `#Glombery Keepers`2 since the old days."});
    write_line(d.con, "");
    console::more_prompt(d.con);
}

// Runs on every way out through quit_to_host, before the write-back, so a horse or fairy gained or
// lost here is stored.
void exit_event(Door& d) {
    const std::uint32_t roll = platform::draw(d.os.random, 100);
    // A roll of 8 or less runs the horse event and 90 or more the fairy event; the quit test's 95
    // brings a fairy. Anything from 9 to 89 changes nothing.
    if (roll <= 8) {
        horse_event(d);
    } else if (roll >= 90) {
        fairy_event(d);
    }
}

}  // namespace module
