// The sysop's log line for a login the host refused, in one form for every
// transport, so that one fail2ban filter bans an address that keeps
// failing, whatever it came by:
//     "refused TRANSPORT login from ADDRESS port PORT: WHY"
// (after the log's date and time). The address comes before anything a
// caller chose (a name, a terminal), so no caller can write a line that
// the filter takes for another address; what the caller chose is shown
// with its control characters made visible. README shows the filter.
#pragma once

#include <string>
#include <string_view>

namespace host {

// `peer` as peer_address gives it ("192.0.2.7:40312", "[2001:db8::1]:22").
std::string refused_login_line(std::string_view transport, std::string_view peer,
                               std::string_view why);

}  // namespace host
