// The setup's last words; see setup_end.h.
#include "setup/setup_end.h"

#include <cstdio>

#include "platform/linux_terminal.h"
#include "session/error_log.h"

namespace setup {

std::vector<std::string> final_screen_lines(const platform::TextScreen& screen) {
    std::vector<std::string> lines;
    for (int y = 1; y <= platform::TextScreen::ROWS; ++y) {
        int end = platform::TextScreen::COLS;
        while (end >= 1 && screen.at(end, y).ch == ' ') --end;
        // Each byte as the display draws it, so the terminal shows the
        // same glyphs after the setup as during it: a raw code page 437
        // byte is not text on a UTF-8 terminal, and a control byte would
        // act on the terminal instead of being shown.
        std::string row;
        for (int x = 1; x <= end; ++x) row += platform::cp437_utf8(screen.at(x, y).ch);
        lines.push_back(std::move(row));
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

std::vector<std::string> runtime_error_report(const platform::ProgramEnd& end) {
    if (!end.runtime_error) return {};
    char where[48];
    std::snprintf(where, sizeof where, "Runtime error %u at %04X:%04X.",
                  static_cast<unsigned>(end.code), static_cast<unsigned>(end.location >> 16),
                  static_cast<unsigned>(end.location & 0xFFFF));
    return {where, session::runtime_error_text(end.code)};
}

}  // namespace setup
