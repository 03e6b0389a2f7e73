// The forest menu, the game's main loop, and one search down the forest
// path: the day's search count and the draw of the event.
#include <string_view>

#include "module/game_ops.h"

namespace module {
namespace {

// One roll of 1 to 80; each event holds the rolls up to its `last`.
struct ForestEvent { std::uint32_t last; void (*run)(Door&); };
constexpr ForestEvent FOREST_EVENTS[] = {
    {10, event_rabid_dogs}, {20, event_rock},        {30, event_creek},
    {40, event_sinkhole},   {50, event_genie},       {60, event_forest_monster},
    {65, event_lost_child}, {70, event_lost_warrior}, {80, event_ravine},
};

void show_menu(Door& d) {
    console::clear_screen(d.con);
    write_line(d.con, "");
    write_coded(d.con, "  `@I`2nside `@T`2he `@D`2ark `@F`2orest", LINE_END);
    std::string first, second;
    for (int i = 0; i < 14; ++i) first += "`3-`!=";
    for (int i = 0; i < 15; ++i) second += "`!=`3-";
    write_coded(d.con, first + "`3-", NO_LINE_END);
    write_coded(d.con, second, LINE_END);
    write_coded(d.con, "`7  You light a torch, and its flickering glow pushes back the gloom.",
                LINE_END);
    write_coded(d.con, "`7  Narrow forest paths wind away between the ancient, mossy trees.",
                LINE_END);
    write_line(d.con, "");
    for (std::string_view l : {"  `%(`0S`%)`#earch down `@Forest Path",
                               "  `%(`0L`%)`#ook for the `@Forest Glombery",
                               "  `%(`0V`%)`%iew your Stats", "  `%(`0R`%)`#un back to Town"})
        write_coded(d.con, l, LINE_END);
}

// No searches left: the caller either collapses or just gives up, and the
// game ends.
[[noreturn]] void out_of_searches(Door& d, std::uint32_t how) {
    write_line(d.con, "");
    if (how == 1) {
        write_coded(d.con, "`@  Oops! You collapsed, and hit your head on a rock.", LINE_END);
        write_line(d.con, "");
        write_coded(d.con, "`0  A passing warrior found you snoring in the leaves and kindly",
                    LINE_END);
        write_coded(d.con, "`0  led you out of the Forest, your gold and gems all still there.",
                    LINE_END);
        write_line(d.con, "");
    } else {
        write_coded(d.con, "`%You feel tired.  You decide to leave this dismal, dark Forest.",
                    LINE_END);
        write_line(d.con, "");
        write_coded(d.con, "`0  You think about returning tomorrow...", LINE_END);
        write_line(d.con, "");
    }
    console::more_prompt(d.con);
    quit_to_host(d);
}

}  // namespace

void forest_menu(Door& d) {
    d.game.leave_menu = false;
    while (!d.game.leave_menu) {
        show_menu(d);
        switch (console::ask_choice(d.con, 's', "SLRVQ", "`$" + d.ses.player.name)) {
        case 'S': forest_search(d); break;
        case 'L': glombery_visit(d); break;
        case 'V': show_stats(d); break;
        default:  // R, or Q, which the menu does not show
            d.game.leave_menu = true;
            d.game.leave_game = true;
            break;
        }
    }
    console::more_prompt(d.con);
    quit_to_host(d);
}

void forest_search(Door& d) {
    const std::uint32_t how = platform::draw(d.os.random, 2);
    if (d.ses.daily.searches_left <= 0) out_of_searches(d, how);
    const std::uint32_t roll = platform::draw(d.os.random, 80);
    for (const ForestEvent& e : FOREST_EVENTS) {
        if (roll <= e.last) {
            e.run(d);
            break;
        }
    }
    --d.ses.daily.searches_left;
}

}  // namespace module
