// What the sysop's terminal keeps when the setup has ended. The console
// model is drawn on the terminal's alternate screen, which goes away with
// it; as on the PC, where the last screen stayed up, its text is written to
// the restored terminal, followed by the run-time's report when a file
// operation failed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/runtime.h"
#include "platform/text_screen.h"

namespace setup {

// The screen's rows as the terminal shows them: every cell's code page 437
// glyph in UTF-8, as the local display draws it (whatever the locale),
// trailing blanks and blank rows at the bottom left out.
std::vector<std::string> final_screen_lines(const platform::TextScreen& screen);

// The run-time's report of a failed operation: the error number and where
// it happened, then its description. Empty for any other end.
std::vector<std::string> runtime_error_report(const platform::ProgramEnd& end);

}  // namespace setup
