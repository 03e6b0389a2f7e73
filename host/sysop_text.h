// Text from stored files or from callers (characters' names, news lines,
// login names), made safe for the sysop's terminal: a control byte is shown
// as ^X (DEL as ^?), so an escape sequence in a name can neither retitle
// nor garble the terminal; a byte from 128 up is shown as its code page
// 437 glyph in UTF-8, as the door draws it.
#pragma once

#include <string>
#include <string_view>

namespace host {

std::string visible(std::string_view text);

}  // namespace host
