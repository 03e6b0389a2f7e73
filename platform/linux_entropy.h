// Secrets from the system's random source (getrandom), for tokens a
// stranger must not guess. Not for the game's draws (random.h), which
// tests seed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// `bytes` random bytes as lower-case hex (twice as many characters).
std::string random_hex(std::size_t bytes);
// Compares two secrets in a time that does not tell where they differ.
bool same_secret(std::string_view a, std::string_view b);

}  // namespace platform
