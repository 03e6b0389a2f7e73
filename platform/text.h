// Byte-level text and record helpers the DOS files need at every layer:
// ASCII upper-casing (as the run-time's UpCase: a-z only) and little-endian
// integer fields in a record's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The control characters a caller's line carries.
inline constexpr char NUL = '\0', BS = '\b', LF = '\n', CR = '\r', ESC = '\x1b', DEL = '\x7f';

inline char upper_char(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string upper_text(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = upper_char(c);
    return out;
}

// The unsigned little-endian value of `size` bytes (at most 4) at `offset`.
inline std::uint32_t get_le(const std::uint8_t* bytes, std::size_t offset, std::size_t size) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < size; ++i) v |= std::uint32_t{bytes[offset + i]} << (8 * i);
    return v;
}

// Writes the low `size` bytes (at most 4) of `value` at `offset`, low byte first.
inline void put_le(std::uint8_t* bytes, std::size_t offset, std::size_t size, std::uint32_t value) {
    for (std::size_t i = 0; i < size; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace platform
