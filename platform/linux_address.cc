// Address ranges of allow-lists.
#include "platform/linux_address.h"

#include <arpa/inet.h>

#include <cstring>

namespace platform {
namespace {

// These are the first twelve bytes of an IPv4-mapped IPv6 address (::ffff:a.b.c.d); its last four
// are the IPv4 address.
constexpr std::uint8_t V4_MAPPED[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

// A numeric address into bytes; false when it is none.
bool address_bytes(const std::string& text, bool& v6, std::array<std::uint8_t, 16>& bytes) {
    // An IPv4 parse writes only the first four bytes, so zeroing first leaves the other twelve at
    // zero.
    bytes.fill(0);
    if (::inet_pton(AF_INET, text.c_str(), bytes.data()) == 1) {
        v6 = false;
        return true;
    }
    if (::inet_pton(AF_INET6, text.c_str(), bytes.data()) != 1) return false;
    v6 = true;
    // For a mapped address, the four IPv4 bytes move to the front and the rest are cleared, so it
    // is held, and compared, exactly as the plain IPv4 address would be.
    if (std::memcmp(bytes.data(), V4_MAPPED, sizeof V4_MAPPED) == 0) {
        std::memmove(bytes.data(), bytes.data() + 12, 4);
        std::memset(bytes.data() + 4, 0, 12);
        v6 = false;
    }
    return true;
}

// This compares the leading `bits` bits: whole bytes with memcmp, then the top `left` bits of the
// next byte. Example: 25 bits gives 3 bytes and mask 80h. At 128 (or 32) no byte past the prefix
// is read, and 0 bits always matches.
bool prefix_matches(const std::array<std::uint8_t, 16>& a, const std::array<std::uint8_t, 16>& b,
                    int bits) {
    const int whole = bits / 8;
    if (std::memcmp(a.data(), b.data(), static_cast<std::size_t>(whole)) != 0) return false;
    const int left = bits % 8;
    if (left == 0) return true;
    const auto mask = static_cast<std::uint8_t>(0xff << (8 - left));
    return (a[static_cast<std::size_t>(whole)] & mask) == (b[static_cast<std::size_t>(whole)] & mask);
}

}  // namespace

bool parse_address_range(std::string_view text, AddressRange& out, std::string& error) {
    const std::size_t slash = text.find('/');
    const std::string address(text.substr(0, slash));
    bool v6 = false;
    if (!address_bytes(address, v6, out.bytes)) {
        error = "\"" + address + "\" is not a numeric IPv4 or IPv6 address";
        return false;
    }
    out.v6 = v6;
    // An IPv4 address written as IPv6 ("::ffff:192.0.2.0/120") counts its
    // prefix from the IPv6 address's first bit.
    const int skipped = !v6 && address.find(':') != std::string::npos ? 96 : 0;
    const int most = v6 ? 128 : 32;
    out.bits = most;
    if (slash == std::string_view::npos) return true;
    const std::string_view digits = text.substr(slash + 1);
    // At most three digits are allowed, so "/0008" is refused and the sum cannot overflow.
    bool ok = !digits.empty() && digits.size() <= 3;
    int bits = 0;
    for (char ch : digits) {
        if (ch < '0' || ch > '9') ok = false;
        else bits = bits * 10 + (ch - '0');
    }
    bits -= skipped;
    if (!ok || bits < 0 || bits > most) {
        error = "\"/" + std::string(digits) + "\" is not a prefix length from " +
                std::to_string(skipped) + " to " + std::to_string(most + skipped);
        return false;
    }
    out.bits = bits;
    return true;
}

void split_peer_address(std::string_view peer, std::string& host, std::string& port) {
    port.clear();
    if (!peer.empty() && peer.front() == '[') {
        const std::size_t close = peer.find(']');
        // Without a closing bracket, the whole rest is the host and there is no port.
        host = std::string(peer.substr(1, close == std::string_view::npos ? close : close - 1));
        if (close != std::string_view::npos && close + 1 < peer.size() && peer[close + 1] == ':')
            port = std::string(peer.substr(close + 2));
        return;
    }
    const std::size_t colon = peer.find(':');
    // More than one colon: an IPv6 address without brackets or port.
    if (colon == std::string_view::npos || peer.find(':', colon + 1) != std::string_view::npos) {
        host = std::string(peer);
        return;
    }
    // With exactly one colon, the form is address:port.
    host = std::string(peer.substr(0, colon));
    port = std::string(peer.substr(colon + 1));
}

bool address_in_range(std::string_view peer, const AddressRange& range) {
    std::string host, port;
    split_peer_address(peer, host, port);
    bool v6 = false;
    std::array<std::uint8_t, 16> bytes{};
    // Families must agree after mapping, so "::1" never matches 127.0.0.1. Anything that is not
    // numeric, including an empty host, matches nothing, and the port is ignored.
    if (!address_bytes(host, v6, bytes) || v6 != range.v6) return false;
    return prefix_matches(bytes, range.bytes, range.bits);
}

}  // namespace platform
