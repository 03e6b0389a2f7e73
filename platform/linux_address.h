// Internet addresses as velmhost's allow-lists name them ("192.0.2.7",
// "192.0.2.0/24", "2001:db8::/32") and as its logs show a caller's
// ("192.0.2.7:40312", "[2001:db8::1]:40312", from peer_address).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct AddressRange {
    bool v6 = false;
    std::array<std::uint8_t, 16> bytes{};   // network order; IPv4 in the first four
    int bits = 0;                           // the prefix that must match
};

// A numeric IPv4 or IPv6 address with an optional "/BITS" (a single
// address without it); false, with why in `error`, for anything else.
bool parse_address_range(std::string_view text, AddressRange& out, std::string& error);
// Whether a caller's address (peer_address's form, or the address alone)
// lies in the range. An IPv4 address a dual-stack socket shows as IPv6
// ("::ffff:192.0.2.7") is taken as the IPv4 one.
bool address_in_range(std::string_view peer, const AddressRange& range);
// The address alone and the port of peer_address's form: "192.0.2.7" and
// "40312"; the port "" when there is none.
void split_peer_address(std::string_view peer, std::string& host, std::string& port);

}  // namespace platform
