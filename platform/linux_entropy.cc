/*
 * Fills the requested count of bytes from getrandom, retrying after interruptions, and spells them
 * as hex; compares two strings by OR-ing every byte's difference rather than stopping at the first
 * mismatch.
 */
#include "platform/linux_entropy.h"

#include <cerrno>
#include <sys/random.h>
#include <vector>

namespace platform {

std::string random_hex(std::size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    std::size_t got = 0;
    while (got < bytes) {
        const ssize_t n = ::getrandom(raw.data() + got, bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {};          // no randomness: no token at all
        got += static_cast<std::size_t>(n);
    }
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes * 2);
    for (unsigned char b : raw) {
        // High nibble first: byte 0xA7 becomes "a7".
        out += HEX[b >> 4];
        out += HEX[b & 15];
    }
    return out;
}

bool same_secret(std::string_view a, std::string_view b) {
    // Only a length mismatch returns early, so timing tells the length and nothing of the content.
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace platform
