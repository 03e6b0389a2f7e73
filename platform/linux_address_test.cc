// Allow-list ranges against callers' addresses.
#include "platform/linux_address.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Every range must parse. Each peer is then tested in the logs' form, with or without a port,
// across both families and the mapped form.
TEST(AddressRange, MatchesCallersInsideTheRangeOnly) {
    const struct {
        const char* range;
        const char* peer;
        bool in;
    } cases[] = {
        {"127.0.0.1", "127.0.0.1:40312", true},
        {"127.0.0.1", "127.0.0.2:40312", false},
        {"127.0.0.1", "127.0.0.1", true},
        {"192.0.2.0/24", "192.0.2.200:1", true},
        {"192.0.2.0/24", "192.0.3.1:1", false},
        {"192.0.2.128/25", "192.0.2.127:1", false},
        {"10.0.0.0/8", "10.255.1.2:1", true},
        {"0.0.0.0/0", "203.0.113.9:1", true},
        {"192.0.2.7", "[::ffff:192.0.2.7]:5", true},            // a dual-stack socket's IPv4 caller
        {"::ffff:192.0.2.0/120", "192.0.2.9:5", true},
        {"2001:db8::/32", "[2001:db8:1::5]:22", true},
        {"2001:db8::/32", "[2001:db9::5]:22", false},
        {"::1", "[::1]:22", true},
        {"::1", "127.0.0.1:22", false},                          // families never mix
        {"127.0.0.1", "[::1]:22", false},
        {"127.0.0.1", "", false},
        {"127.0.0.1", "nonsense", false},
    };
    for (const auto& c : cases) {
        // The trace names the range and peer of a failing case.
        SCOPED_TRACE(std::string(c.range) + " " + c.peer);
        AddressRange r;
        std::string error;
        ASSERT_TRUE(parse_address_range(c.range, r, error)) << error;
        EXPECT_EQ(c.in, address_in_range(c.peer, r));
    }
}

// Each text must be refused with a message: a name, a short address, an empty, oversized, signed,
// lettered or four-digit prefix, a mapped prefix below 96, or a trailing space.
TEST(AddressRange, RefusesWhatIsNoNumericAddressOrPrefix) {
    for (const char* bad : {"", "bbs.example.org", "127.0.0", "127.0.0.1/", "127.0.0.1/33",
                            "127.0.0.1/-1", "127.0.0.1/8x", "::1/129", "127.0.0.1/0008",
                            "::ffff:1.2.3.4/90", "1.2.3.4 "}) {
        SCOPED_TRACE(bad);
        AddressRange r;
        std::string error;
        EXPECT_FALSE(parse_address_range(bad, r, error));
        EXPECT_FALSE(error.empty());
    }
}

// An unbracketed IPv6 address has several colons and so no port; empty text splits into an empty
// host and port.
TEST(AddressRange, SplitsTheLogsFormIntoAddressAndPort) {
    const struct {
        const char* peer;
        const char* host;
        const char* port;
    } cases[] = {
        {"192.0.2.7:40312", "192.0.2.7", "40312"},
        {"[2001:db8::1]:22", "2001:db8::1", "22"},
        {"2001:db8::1", "2001:db8::1", ""},
        {"192.0.2.7", "192.0.2.7", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        std::string host, port;
        split_peer_address(c.peer, host, port);
        EXPECT_EQ(c.host, host);
        EXPECT_EQ(c.port, port);
    }
}

}  // namespace
}  // namespace platform
