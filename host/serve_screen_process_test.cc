// A caller's screen through velmhost serve, drawn by an independent
// terminal emulator (libvterm) and compared cell by cell, glyph and colour,
// with the door's own model of the same bytes: the console's local ANSI
// interpreter fed exactly what the door sent. Once for an ANSI-BBS
// terminal (code page 437 as it is, the cursor homed on a clear, as such
// terminals do) and once for a UTF-8 one (the host translates).
#include <gtest/gtest.h>

#include <vterm.h>

#include "host/testing/serve_rig.h"
// After the rig: the terminal header it brings defines ECHO.
#include "host/testing/door_model.h"
#include "platform/linux_terminal.h"

namespace host {
namespace {

using testing::ServeRig;
using testing::TelnetClient;
using testing::DoorModel;
using testing::from_first_clear;

constexpr int ROWS = 25, COLS = 80;

// The PC colour of each ANSI colour number 0-7.
constexpr int PC_OF_ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Shown {
    char32_t glyph = ' ';
    int fg = 7, bg = 0;
    bool blink = false;
    bool operator==(const Shown&) const = default;
};

std::string describe(const Shown& s) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "U+%04X fg %d bg %d%s", static_cast<unsigned>(s.glyph), s.fg,
                  s.bg, s.blink ? " blink" : "");
    return buf;
}

// What an ANSI-BBS terminal makes of the bytes, as UTF-8 for libvterm:
// each byte from 128 up is its code page 437 glyph, and a clear screen
// homes the cursor.
std::string as_ansi_bbs_terminal(const std::string& bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b >= 0x80) {
            out += platform::cp437_utf8(b);
            continue;
        }
        out += bytes[i];
        if (bytes.compare(i, 4, "\x1b[2J") == 0) {
            out += "[2J\x1b[H";
            i += 3;
        }
    }
    return out;
}

struct Vterm {
    VTerm* vt = vterm_new(ROWS, COLS);
    VTermScreen* screen = nullptr;
    Vterm() {
        vterm_set_utf8(vt, 1);
        screen = vterm_obtain_screen(vt);
        vterm_screen_reset(screen, 1);
    }
    ~Vterm() { vterm_free(vt); }
    void feed(const std::string& utf8) { vterm_input_write(vt, utf8.data(), utf8.size()); }

    static int colour(const VTermColor& c, bool fg, bool bold) {
        if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c))
            return fg ? (bold ? 15 : 7) : 0;
        if (!VTERM_COLOR_IS_INDEXED(&c)) return -1;
        const int idx = c.indexed.idx;
        const int pc = PC_OF_ANSI[idx & 7] + (idx >= 8 ? 8 : 0);
        return fg && bold ? pc | 8 : pc;
    }
    Shown at(int row, int col) const {
        VTermScreenCell cell;
        vterm_screen_get_cell(screen, VTermPos{row, col}, &cell);
        Shown s;
        s.glyph = cell.chars[0] ? cell.chars[0] : U' ';
        s.fg = colour(cell.fg, true, cell.attrs.bold);
        s.bg = colour(cell.bg, false, false);
        s.blink = cell.attrs.blink;
        return s;
    }
};

// Cells that differ, described (at most a few).
std::string differences(const Vterm& term, const DoorModel& model) {
    std::string out;
    int count = 0;
    for (int r = 0; r < ROWS; ++r)
        for (int c = 0; c < COLS; ++c) {
            const testing::ModelCell m = model.at(r, c);
            const Shown a = term.at(r, c), b{m.glyph, m.fg, m.bg, m.blink};
            if (a == b) continue;
            if (++count <= 8)
                out += "row " + std::to_string(r + 1) + " col " + std::to_string(c + 1) +
                       ": terminal " + describe(a) + ", door " + describe(b) + "\n";
        }
    if (count > 8) out += std::to_string(count - 8) + " more\n";
    return out;
}

int count_glyphs(const Vterm& term, std::initializer_list<char32_t> glyphs) {
    int n = 0;
    for (int r = 0; r < ROWS; ++r)
        for (int c = 0; c < COLS; ++c)
            for (char32_t g : glyphs) n += term.at(r, c).glyph == g;
    return n;
}

struct Session {
    ServeRig rig;
    TelnetClient* caller = nullptr;
    Call* call = nullptr;

    explicit Session(const std::string& terminal_type) {
        caller = &rig.call(terminal_type);
        EXPECT_TRUE(rig.log_in(*caller, "Bram", "bramble")) << caller->data;
        rig.run_until([&] { return (call = rig.call_on(1)) && call->playing; });
    }
    // The screen after the keys, once everything has arrived.
    void keys(const std::string& k, const std::string& until) {
        const std::size_t mark = caller->data.size();
        if (!k.empty()) caller->type(k);
        EXPECT_TRUE(rig.run_until([&] {
            return platform::testing::without_sequences(caller->data.substr(mark)).find(until) !=
                   std::string::npos;
        })) << caller->data;
        rig.settle();
    }
    void compare(bool ansi_bbs, const char* where) {
        SCOPED_TRACE(where);
        ASSERT_NE(nullptr, call);
        const std::string shown = from_first_clear(caller->data);
        Vterm term;
        term.feed(ansi_bbs ? as_ansi_bbs_terminal(shown) : shown);
        DoorModel model(from_first_clear(call->relay.transcript));
        EXPECT_EQ("", differences(term, model));
    }
};

TEST(ServeScreen, AnsiBbsTerminalShowsWhatTheDoorDrew) {
    Session s("ANSI");
    s.keys("", "HOW LONG CAN YOU HOLD IT");
    s.compare(true, "title");
    // The door's bytes reach an ANSI-BBS caller untouched.
    EXPECT_NE(std::string::npos, s.caller->data.find(s.call->relay.transcript.substr(0, 200)));
    s.keys("\r", "(C)ontinue into the Forest");
    s.compare(true, "signpost");
    s.keys("c", "Inside The Dark Forest");
    s.compare(true, "forest menu");
    s.keys("v", "MoRE");
    s.compare(true, "stats");
}

TEST(ServeScreen, Utf8TerminalShowsWhatTheDoorDrew) {
    Session s("xterm-256color");
    s.keys("", "HOW LONG CAN YOU HOLD IT");
    s.compare(false, "title");
    {
        // The title art's blocks and shades arrive as glyphs.
        Vterm term;
        term.feed(from_first_clear(s.caller->data));
        EXPECT_GT(count_glyphs(term, {U'\u2588', U'\u2580', U'\u2584', U'\u2591', U'\u2592',
                                      U'\u2593', U'\u258C', U'\u2590'}),
                  20);
    }
    s.keys("\r", "(C)ontinue into the Forest");
    s.compare(false, "signpost");
    s.keys("c", "Inside The Dark Forest");
    s.compare(false, "forest menu");
}

}  // namespace
}  // namespace host
