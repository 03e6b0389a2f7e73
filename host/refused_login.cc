// One form of line for every refused login.
#include "host/refused_login.h"

#include "host/sysop_text.h"
#include "platform/linux_address.h"

namespace host {

// An empty address or port from the split is written as "unknown" or "0", so every line keeps the
// form the filter expects.
std::string refused_login_line(std::string_view transport, std::string_view peer,
                               std::string_view why) {
    std::string address, port;
    platform::split_peer_address(peer, address, port);
    return "refused " + std::string(transport) + " login from " +
           (address.empty() ? std::string("unknown") : visible(address)) + " port " +
           (port.empty() ? std::string("0") : visible(port)) + ": " + visible(why);
}

}  // namespace host
