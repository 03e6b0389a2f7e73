// Text to the caller and the local console: the plain and colour-coded
// writers, the caller-only sender with its carrier check, and the stop on
// carrier loss.
//
// Every byte for the caller leaves through send_remote, one port_send per
// byte after a carrier test; the local echo goes through the ANSI
// interpreter once start-up has switched it on.
#include <cstdint>
#include <string>

#include "console/console.h"

namespace console {
namespace {

// The colour value of a backtick code; 0 for a code the host does not know.
int colour_of_code(char code) {
    if (code >= '1' && code <= '9') return code - '0';
    switch (code) {
    case '0': return 10;
    case '!': return 11;
    case '@': return 12;
    case '#': return 13;
    case '$': return 14;
    case '%': return 15;
    case ')': return 20;
    default: return 0;
    }
}

void local_echo(Console& c, std::string_view text) {
    if (c.door.ansi_local)
        local_ansi_write(c, text);
    else
        platform::screen_write(c.os.screen, text);
}

}  // namespace

void send_remote(Console& c, std::string_view text) {
    if (!comm::port_carrier(c.port)) carrier_lost(c);
    for (char ch : text) comm::port_send(c.port, static_cast<std::uint8_t>(ch));
}

void write_text(Console& c, std::string_view text) {
    if (!c.door.local_mode) send_remote(c, text);
    local_echo(c, text);
}

void write_line(Console& c, std::string_view text) {
    std::string built(text);
    built += "\r\n";
    if (built.size() > TEXT_MAX) built.resize(TEXT_MAX);
    if (!c.door.local_mode) send_remote(c, built);
    if (c.door.ansi_local) {
        local_ansi_write(c, built);
    } else {
        platform::screen_write(c.os.screen, text);
        platform::screen_write(c.os.screen, "\r\n");
    }
}

void write_coded(Console& c, std::string_view text, int line_end) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '`') {
            write_text(c, text.substr(i, 1));
            continue;
        }
        if (i + 1 >= text.size()) break;      // a lone backtick ends the text
        int colour = colour_of_code(text[++i]);
        if (colour != 0 && c.door.graphics_mode > 2) set_colour(c, colour, 0);
    }
    if (line_end == LINE_END) write_line(c, "");
}

void carrier_lost(Console& c) {
    local_line(c, "");
    local_line(c, "Carrier Dropped, returning to BBS.");
    platform::halt(0);
}

void local_line(Console& c, std::string_view text) {
    platform::screen_write(c.os.screen, text);
    platform::screen_write(c.os.screen, "\r\n");
    c.os.display.plain_line(text);
}

}  // namespace console
