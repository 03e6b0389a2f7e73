// The door's own model of a caller's screen: its local ANSI interpreter
// over the whole 80x25 screen, fed exactly the bytes the door sent. Tests
// compare what a terminal (libvterm, a browser's page) made of the same
// bytes with it, cell by cell.
#pragma once

#include <string>

#include "console/console.h"
#include "console/testing/console_fixture.h"
#include "platform/linux_terminal.h"

namespace host::testing {

struct ModelCell {
    char32_t glyph = ' ';
    int fg = 7, bg = 0;                 // the PC's colour numbers
    bool blink = false;
};

struct DoorModel {
    static constexpr int ROWS = 25, COLS = 80;
    console::testing::ConsoleFixture f;

    explicit DoorModel(const std::string& door_bytes) {
        platform::screen_window(f.os.screen, 1, 1, COLS, ROWS);
        platform::screen_clear(f.os.screen);
        console::local_ansi_write(f.con, door_bytes);
    }
    ModelCell at(int row, int col) const {
        const platform::Cell& c = f.os.screen.at(col + 1, row + 1);
        ModelCell s;
        s.glyph = c.ch == 0 ? U' ' : platform::cp437_to_unicode(c.ch);
        s.fg = c.attr & 0x0F;
        s.bg = (c.attr >> 4) & 0x07;
        s.blink = (c.attr & 0x80) != 0;
        return s;
    }
};

// The door's bytes from its first clear of the screen on: what came before
// is the host's login, which the door's model does not hold.
inline std::string from_first_clear(const std::string& s) {
    const std::size_t at = s.find("\x1b[2J");
    return at == std::string::npos ? s : s.substr(at);
}

}  // namespace host::testing
