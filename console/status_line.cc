// The caller's time and the sysop's status row: elapsed time since
// start-up, minutes left, the count-down at column 74, the name and title,
// the F1 help line, and the time limit that ends the session.
//
// The status row belongs to the local console only. It is drawn with the
// window opened to the whole screen, cell by cell: a field that reaches
// column 80 must not scroll the screen the way a character written into
// the bottom right corner of a window does.
#include <algorithm>
#include <string>

#include "console/console.h"
#include "platform/door_end.h"

namespace console {
namespace {

constexpr int TIME_COLUMN = 74;
constexpr char HELP_LINE[] =
    " F1=Help Toggel \xB3 F2=Chat \xB3 F7=+5Min \xB3 F8=-5Min \xB3 F10=Eject \xB3";

// What the status drawing changes on the local console, to give back.
struct SavedConsole {
    int x, y;
    std::uint16_t fg, bg;
};

SavedConsole open_status_row(Console& c) {
    platform::TextScreen& s = c.os.screen;
    SavedConsole saved{platform::screen_where_x(s), platform::screen_where_y(s), c.door.local_fg,
                       c.door.local_bg};
    hide_cursor(c);
    platform::screen_window(s, 1, 1, platform::TextScreen::COLS, c.door.screen_rows);
    set_local_foreground(c, c.door.status_fg);
    set_local_background(c, c.door.status_bg);
    return saved;
}

void close_status_row(Console& c, const SavedConsole& saved) {
    platform::TextScreen& s = c.os.screen;
    set_local_foreground(c, saved.fg);
    set_local_background(c, saved.bg);
    platform::screen_window(s, 1, 1, platform::TextScreen::COLS, c.door.screen_rows - 1);
    platform::screen_goto(s, saved.x, saved.y);
    show_cursor(c);
}

// Puts text into the status row from column x, cell by cell, cut at the
// right edge.
void put_status_text(Console& c, int x, std::string_view text) {
    platform::TextScreen& s = c.os.screen;
    for (char ch : text) {
        if (x >= 1 && x <= platform::TextScreen::COLS)
            s.at(x, c.door.screen_rows) = platform::Cell{static_cast<std::uint8_t>(ch), s.attr};
        ++x;
    }
}

// Clears the status row from column x to its end, then writes text there.
void status_field(Console& c, int x, std::string_view text) {
    platform::screen_goto(c.os.screen, x, c.door.screen_rows);
    platform::screen_clear_eol(c.os.screen);
    put_status_text(c, x, text);
}

void draw_name_and_title(Console& c) {
    const DoorState& d = c.door;
    status_field(c, 1, d.user_first_name + " " + d.user_last_name);
    std::string title = d.program_title + " - Node " + std::to_string(d.node_number);
    put_status_text(c, 40 - static_cast<int>(title.size()) / 2, title);
}

// The displayed count-down: minutes, and seconds from 60 down to 1.
struct Shown { int mm, ss; };

Shown shown_time(const Console& c, int hour, int minute, int second) {
    Elapsed e = elapsed_time(c, hour, minute, second);
    const DoorState& d = c.door;
    return {d.minutes_at_start - 1 + d.sysop_minutes - (e.hours * 60 + e.minutes), 60 - e.seconds};
}

}  // namespace

Elapsed elapsed_time(const Console& c, int hour, int minute, int second) {
    const DoorState& d = c.door;
    if (hour < d.start_hour) hour += 24;      // the clock passed midnight
    std::int32_t now = hour * 3600 + minute * 60 + second;
    std::int32_t start = d.start_hour * 3600 + d.start_minute * 60 + d.start_second;
    // A clock set back since start-up counts as no time gone.
    std::int32_t dt = std::max<std::int32_t>(now - start, 0);
    Elapsed e;
    e.hours = dt / 3600;
    dt -= e.hours * 3600;
    e.minutes = dt / 60;
    e.seconds = dt - e.minutes * 60;
    return e;
}

std::int16_t minutes_left(Console& c) {
    platform::DosTime t = c.os.clock.time_of_day();
    Elapsed e = elapsed_time(c, t.hour, t.minute, t.second);
    return static_cast<std::int16_t>(c.door.minutes_at_start - (e.hours * 60 + e.minutes) +
                                     c.door.sysop_minutes);
}

std::string time_left_text(const Console& c, int hour, int minute, int second) {
    Shown t = shown_time(c, hour, minute, second);
    // Once the time is up the count stops at nought rather than showing the
    // minutes wrapped round to 65535.
    if (t.mm < 0) return "0:00";
    return std::to_string(t.mm) + ":" + std::to_string(t.ss);
}

void update_status_line(Console& c) {
    SavedConsole saved = open_status_row(c);
    if (c.door.status_redraw) {
        draw_name_and_title(c);
        c.door.status_redraw = false;
    }
    platform::DosTime now = c.os.clock.time_of_day();
    Shown t = shown_time(c, now.hour, now.minute, now.second);
    if (minutes_left(c) < 1) {
        // The caller's line end comes below the game text, in its colours,
        // not at the top of the screen in the status row's.
        close_status_row(c, saved);
        write_line(c, "");
        c.os.display.plain_line(platform::DOOR_END_OUT_OF_TIME);
        platform::halt(0);
    }
    std::string text = std::to_string(static_cast<std::uint16_t>(t.mm)) + ":" +
                       (t.ss < 10 ? "0" : "") + std::to_string(t.ss);
    status_field(c, TIME_COLUMN, text);
    close_status_row(c, saved);
}

void toggle_help_line(Console& c) {
    SavedConsole saved = open_status_row(c);
    status_field(c, 1, HELP_LINE);
    close_status_row(c, saved);
    if (!c.door.help_shown) {
        c.door.help_shown = true;
    } else {
        c.door.status_redraw = true;
        c.door.help_shown = false;
    }
}

}  // namespace console
