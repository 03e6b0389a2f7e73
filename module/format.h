// Text helpers of the whole module: numbers with thousands separators,
// plain numbers and runs of a character; upper case and the visible text of
// a coded string come from the layers below.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/text.h"
#include "platform/text.h"

namespace module {

std::string format_number(std::int32_t n);     // 1234567 -> "1,234,567"
std::string plain_number(std::int32_t n);
std::string repeat_char(int count, char ch);
std::string spaces(int count);
using platform::upper_text;
using formats::strip_codes;

}  // namespace module
