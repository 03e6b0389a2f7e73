// The visible text of a coded string. A backtick and the character after it
// set a colour; the module and the host disagree on which characters are
// codes, so each reads its own texts its own way.
#pragma once

#include <string>
#include <string_view>

namespace formats {

// The module's codes: a backtick before a digit or one of ! # $ % ) @ is
// taken out; any other backtick stays.
std::string strip_codes(std::string_view text);

// The host's reading: every backtick is taken out with the character after
// it (a last lone backtick alone).
std::string strip_all_codes(std::string_view text);

}  // namespace formats
