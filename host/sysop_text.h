// Text from stored files or from callers (characters' names, news lines,
// login names), made safe for the sysop's terminal: a control byte is shown
// as ^X (DEL as ^?), so an escape sequence in a name can neither retitle
// nor garble the terminal; a byte from 128 up is shown as its code page
// 437 glyph in UTF-8, as the door draws it.
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"

namespace host {

std::string visible(std::string_view text);

// The clock's date and time as the host's logs start each line with
// ("2026-05-04 21:07:09").
std::string log_time(platform::Clock& clock);

}  // namespace host
