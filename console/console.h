// The door console: everything written to or read from the caller and the
// local console goes through the operations declared here, on one Console
// record (the door's state, the local ANSI interpreter, the port, the
// machine). Each section below names the file that defines it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "comm/port.h"
#include "platform/services.h"
#include "platform/multitasker.h"

namespace console {

// The door values of the current call.
struct DoorState {
    std::uint8_t node_number = 0;
    std::string program_title;          // at most 60
    std::string program_name;           // at most 80; the error log's header
    std::string user_first_name;        // at most 30, upper case
    std::string user_last_name;
    bool local_mode = true;
    std::uint8_t graphics_mode = 0;     // above 2: ANSI; 5: RIP
    bool ansi_local = false;
    std::uint8_t cur_fg = 7;
    std::uint8_t cur_bg = 0;
    std::uint16_t local_fg = 7;
    std::uint16_t local_bg = 0;
    bool status_line_on = true;
    std::uint8_t status_fg = 7;
    std::uint8_t status_bg = 1;
    std::uint8_t screen_rows = 25;
    std::int16_t minutes_at_start = 0;
    std::uint16_t start_hour = 0;
    std::uint16_t start_minute = 0;
    std::uint16_t start_second = 0;
    std::int16_t sysop_minutes = 0;
    bool status_redraw = true;
    bool help_shown = false;
    bool in_chat = false;
    bool key_from_remote = false;
    std::int16_t wait_counter = 0;
};

// The local ANSI interpreter's state; it survives between texts, since a
// sequence may be split over several.
struct LocalAnsiState {
    bool in_escape = false;
    bool esc_pending = false;
    std::string sequence;               // at most 255
    bool bold = false;
    bool blink = false;
    std::uint16_t saved_x = 0;
    std::uint16_t saved_y = 0;
    std::uint16_t last_colour = 0;
    bool reset_seen = false;
    bool attr_touched = false;
    bool fg_given = false;
    bool bg_given = false;
};

struct Console {
    Console(platform::Services& os_, comm::Port& port_) : os(os_), port(port_) {}
    platform::Services& os;
    comm::Port& port;
    DoorState door;
    LocalAnsiState ansi;
    platform::Environment env;
};

/* output.cc: text output and colour codes */
void send_remote(Console& c, std::string_view text);
void write_text(Console& c, std::string_view text);
void write_line(Console& c, std::string_view text);
void write_coded(Console& c, std::string_view text, int line_end);
// write_coded's line_end: end the line after the text, or leave it open.
constexpr int LINE_END = 1;
constexpr int NO_LINE_END = 0;
// A text is at most 255 characters, as the DOS strings were; longer is cut.
constexpr std::size_t TEXT_MAX = 255;
[[noreturn]] void carrier_lost(Console& c);
// A line on the local console only; also a plain line on standard error
// when the console is not drawn on a terminal (start-up failures, program
// end), so the BBS's door log keeps it.
void local_line(Console& c, std::string_view text);

/* colour.cc: colours on both sides */
void set_colour(Console& c, int fg, int bg);
void set_foreground(Console& c, int fg);
void set_background(Console& c, int bg);
void set_local_foreground(Console& c, int colour);
void set_local_background(Console& c, int colour);

/* screen_ops.cc: screen control */
void clear_screen(Console& c);
void clear_to_eol(Console& c);
void goto_xy(Console& c, int x, int y);
void hide_cursor(Console& c);
void show_cursor(Console& c);

/* ansi_interp.cc: the local ANSI interpreter */
void local_ansi_write(Console& c, std::string_view text);
void local_ansi_reset(Console& c);

/* keys.cc: key input */
bool remote_key(Console& c, std::uint8_t& key);
void local_key(Console& c, std::uint8_t& key);
void function_key(Console& c, std::uint8_t& key);
void wait_key(Console& c, std::uint8_t& key);
std::uint8_t read_key(Console& c);
bool key_waiting(Console& c);

/* prompts.cc: prompts */
char ask_choice(Console& c, char default_key, std::string_view accepted, std::string_view label);
char ask_yes_no(Console& c);
void more_prompt(Console& c);

/* status_line.cc: status line and time limit */
struct Elapsed { std::int32_t hours = 0, minutes = 0, seconds = 0; };
Elapsed elapsed_time(const Console& c, int hour, int minute, int second);
std::int16_t minutes_left(Console& c);
std::string time_left_text(const Console& c, int hour, int minute, int second);
void update_status_line(Console& c);
void toggle_help_line(Console& c);

/* sysop_keys.cc: sysop keys */
void sysop_key(Console& c, std::uint8_t& key, int n);
void sysop_eject(Console& c);

/* chat.cc: sysop chat */
void sysop_chat(Console& c);
void chat_clear_rows(Console& c, int column, int first_row, int last_row);
void chat_next_line(Console& c, bool new_line);

}  // namespace console
