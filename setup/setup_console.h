// The setup's console: its colour-code writer, key and line input, and the
// two prompts every setup screen uses. Everything goes to the local console
// model only; the setup has no caller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "platform/services.h"

namespace setup {

// Writes text with backtick colour codes to the local console. A code sets
// the text colour only, never the background; "`(" is blinking red, and an
// unlisted code changes nothing. A backtick that is the last character ends
// the text. line_end is the door's: LINE_END ends the line after the text,
// NO_LINE_END leaves it open.
using console::LINE_END;
using console::NO_LINE_END;
void setup_write_coded(platform::Services& os, std::string_view text, int line_end);
// Writes text as it stands and ends the line.
void setup_write_line(platform::Services& os, std::string_view text = {});
void setup_clear_screen(platform::Services& os);

// Waits for the next keystroke, as the BIOS gives it (0 before the scan
// code of an extended key), idling while none is there.
std::uint8_t setup_read_key(platform::Services& os);
// Waits for a key whose code is 1 to 126; other codes are skipped.
std::uint8_t setup_read_plain_key(platform::Services& os);

// Reads a line of up to max characters from the keyboard: typed characters
// echo, Backspace takes the last one back, Enter ends the line (and the
// screen line). Extended keys and control keys are ignored.
std::string setup_read_line(platform::Services& os, std::size_t max = 255);

// "<MoRE>" and a key.
void setup_more_prompt(platform::Services& os);
// Asks for one of the accepted keys (Space and Enter give the default) and
// returns it in upper case.
char setup_ask_choice(platform::Services& os, char default_key, std::string_view accepted);

// a to z in upper case; every other byte as it is.
std::string upper_case_text(std::string_view text);

}  // namespace setup
