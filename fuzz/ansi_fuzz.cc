// The local ANSI interpreter: any bytes a screen file or the game sends,
// drawn on the 80x25 model. The cursor must stay on the screen and the
// model's cells must stay in the window the interpreter was given.
#include "console/testing/console_fixture.h"
#include "fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    console::testing::ConsoleFixture f(true);
    std::string_view bytes = fuzz::as_text(data, size);
    // Fed in two pieces, cut where the first byte says: a sequence split
    // across two writes must be read as one.
    const std::size_t cut = size ? data[0] % (size + 1) : 0;
    f.run([&] {
        console::local_ansi_write(f.con, bytes.substr(0, cut));
        console::local_ansi_write(f.con, bytes.substr(cut));
    });
    const platform::TextScreen& s = f.screen();
    if (s.cursor_x < 1 || s.cursor_x > platform::TextScreen::COLS || s.cursor_y < 1 ||
        s.cursor_y > platform::TextScreen::ROWS)
        __builtin_trap();
    return 0;
}
