// Text helpers of the whole module: numbers with thousands separators,
// plain numbers, runs of a character, upper case, and the visible text of a
// coded string.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace module {

std::string format_number(std::int32_t n);     // 1234567 -> "1,234,567"
std::string plain_number(std::int32_t n);
std::string repeat_char(int count, char ch);
std::string spaces(int count);
std::string upper_text(std::string_view text);
std::string strip_codes(std::string_view text);

}  // namespace module
