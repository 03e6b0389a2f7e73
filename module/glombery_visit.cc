// The Glombery, the fabled privy at the heart of the forest: wait in line,
// try the trees, or give up. After a visit the caller is asked whether to
// go on searching; several answers end the run.
#include <string>

#include "module/arith.h"
#include "module/events.h"
#include "module/format.h"
#include "module/game_ops.h"

namespace module {
namespace {

// One key, upper-cased and echoed on its own line.
char read_scene_key(Door& d) {
    const std::string key = upper_text(std::string(1, static_cast<char>(console::read_key(d.con))));
    console::write_line(d.con, key);
    return key[0];
}

// Shows the scene and reads the caller's choice.
char show_scene(Door& d) {
    const std::string& name = d.ses.player.name;
    console::clear_screen(d.con);
    blank(d);
    blank(d);
    say(d, "`$Howdy, `@" + name);
    blank(d);
    say(d, "`%Nature calls, and you need a pit stop.  You head for the Glombery,");
    say(d, "`%only to find a very long line of warriors waiting in front of it.");
    blank(d);
    say(d, "`0If you wait in line you'll lose time for `#1 Forest Fight `0today.");
    blank(d);
    say(d, "`2A fair distance away stands a clump of deserted-looking trees.");
    blank(d);
    say(d, "`0What do you want to do, `@" + name + "?");
    blank(d);
    say(d, "  `@[`$W`@]`0ait in line at the `$Glombery.");
    say(d, "  `@[`$G`@]`0o behind the `#Trees.");
    say(d, "  `@[`$Q`@]`0uit, you can hold it for awhile.");
    blank(d);
    return read_scene_key(d);
}

// Leaves the forest for the host once the caller has read the scene.
[[noreturn]] void leave_after_pause(Door& d) {
    d.game.leave_menu = true;
    console::more_prompt(d.con);
    quit_to_host(d);
}

void more_searches_or_leave(Door& d) {
    ask_more_searches(d);
    if (d.game.leave_game) glombery_turn_back(d);
}

}  // namespace

// A key other than W, G or Q shows the scene again, nested in the one
// before: when the inner scene is done, the outer one still asks its own
// question. The nesting is counted rather than recursed, so a caller who
// leans on a key cannot exhaust the stack.
void glombery_visit(Door& d) {
    int showings = 0;
    for (;;) {
        ++showings;
        const char key = show_scene(d);
        if (key == 'W') {
            glombery_wait_in_line(d);
            break;
        }
        if (key == 'G') {
            glombery_trees(d);
            break;
        }
        if (key == 'Q') glombery_turn_back(d);
    }
    for (int i = 0; i < showings; ++i) more_searches_or_leave(d);
}

void glombery_wait_in_line(Door& d) {
    PlayerRecord& p = d.ses.player;
    if (p.forest_fights < 1) {
        console::clear_screen(d.con);
        blank(d);
        say(d, "`2On your way to the Glombery you realise you are far too tired,");
        say(d, "`2so you turn around and head back to town instead.");
        blank(d);
        say(d, "`0It can wait until tomorrow.");
        blank(d);
        leave_after_pause(d);
    }
    p.forest_fights = subtract_within(p.forest_fights, 1);
    p.charm = add_within(p.charm, 2);
    console::more_prompt(d.con);
    console::clear_screen(d.con);
    blank(d);
    say(d, "`2After a long, long wait, your turn finally comes.");
    blank(d);
    say(d, "`2While you are in there, you also wash up and comb your hair.");
    blank(d);
    say(d, "`0You look much better now.");
    blank(d);
    say(d, "`0You `$GAIN `#2 Charm Points. `0");
    blank(d);
    more_searches_or_leave(d);
}

void glombery_trees(Door& d) {
    console::clear_screen(d.con);
    blank(d);
    say(d, "`2You wait until nobody is looking,");
    say(d, "`2then run as fast as you can to the trees.");
    say(d, "`2You have to go very, very badly!");
    blank(d);
    say(d, "`0In the distance you hear voices,");
    say(d, "`0and they seem to be coming closer...");
    blank(d);
    say(d, "`2You grab a handful of leaves off the nearest tree.");
    blank(d);
    say(d, "`0What do you want to do?");
    blank(d);
    say(d, "  `@[`$G`@]`!o to the bathroom NOW, you can't wait any longer.");
    say(d, "  `@[`$Q`@]`!uit, you can hold it in awhile longer.");
    blank(d);
    if (read_scene_key(d) != 'G') glombery_turn_back(d);
    glombery_trees_outcome(d);
}

void glombery_trees_outcome(Door& d) {
    PlayerRecord& p = d.ses.player;
    d.os.random.randomize();
    if (platform::draw(d.os.random, 2) == 1) {
        p.charm = subtract_within(p.charm, 1);
        if (p.charm < 0) p.charm = 0;
        console::clear_screen(d.con);
        blank(d);
        say(d, "`2At the worst possible moment, a large group of people walks by!");
        blank(d);
        say(d, "`0Twenty people stop, point at you,");
        say(d, "`0and laugh until they cry.");
        blank(d);
        say(d, "`2Rushing away, you step right in the mess.");
        blank(d);
        say(d, "`0You `@LOSE `$1 Charm Point.");
        blank(d);
        leave_after_pause(d);
    }
    p.charm = add_within(p.charm, 2);
    console::clear_screen(d.con);
    blank(d);
    say(d, "`2After a long while, you are finally done.");
    blank(d);
    say(d, "`0You wash up in a little stream and comb your hair.");
    blank(d);
    say(d, "`2You look much better now.");
    blank(d);
    say(d, "`0You `$GAIN `!2 Charm Points.");
    blank(d);
    console::more_prompt(d.con);
}

void glombery_turn_back(Door& d) {
    blank(d);
    say(d, "`2You turn around, and run back to Town.");
    blank(d);
    pause_ms(d, 800);
    leave_after_pause(d);
}

void ask_more_searches(Door& d) {
    d.game.leave_menu = false;
    d.game.leave_game = false;
    say(d, "`2Would you like to do some more `0Forest Searches?");
    say_on(d, "`2  Press\"Y\" to continue;  To return to VELM, press \"N\".");
    if (console::ask_yes_no(d.con) == 'N') {
        d.game.leave_menu = true;
        d.game.leave_game = true;
    }
    blank(d);
}

}  // namespace module
