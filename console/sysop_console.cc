// The door's answers to glombery-sysop; see sysop_console.h.
#include "console/sysop_console.h"

#include <string>

#include "console/console.h"
#include "platform/sysop_endpoint.h"

namespace console {

namespace {

using platform::SysopBye;
using platform::SysopType;

void bye(platform::SysopEndpoint& ep, int peer, SysopBye reason, const std::string& text) {
    ep.send(peer, platform::sysop_frame(SysopType::BYE, platform::encode_bye(reason, text)));
    ep.drop(peer);
}

void unwatch(platform::SysopEndpoint& ep) {
    ep.watcher = -1;
    ep.shown_valid = false;
}

// The attached sysop has gone (detached, lost, or broke off). On a remote
// call the sysop was the only one at the local keys: a chat the sysop
// opened is ended as the sysop's Esc would end it, so the caller is not
// left typing to nobody. A local call's own keyboard stays with its chat.
void sysop_left(Console& c, platform::SysopEndpoint& ep) {
    unwatch(ep);
    if (c.door.in_chat && !c.door.local_mode) c.os.keyboard.feed("\x1b");
}

std::string caller_name(const DoorState& d) {
    return d.user_first_name + " " + d.user_last_name;
}

void list(Console& c, platform::SysopEndpoint& ep, int peer) {
    platform::SysopStatus s;
    s.node = c.door.node_number;
    s.local = c.door.local_mode;
    s.attached = ep.watcher >= 0;
    s.minutes_left = minutes_left(c);
    s.caller = caller_name(c.door);
    ep.send(peer, platform::sysop_frame(SysopType::STATUS, platform::encode_status(s)));
    ep.drop(peer);
}

void attach(Console& c, platform::SysopEndpoint& ep, int peer) {
    const std::string node = std::to_string(c.door.node_number);
    if (ep.watcher >= 0 && ep.watcher != peer) {
        bye(ep, peer, SysopBye::BUSY, "Another sysop is already attached to node " + node + ".");
        return;
    }
    ep.watcher = peer;
    ep.shown_valid = false;
    ep.send(peer, platform::sysop_frame(SysopType::ATTACHED, std::string(1, static_cast<char>(c.door.node_number))));
    platform::sysop_present(ep, c.os.screen);
}

void answer(Console& c, platform::SysopEndpoint& ep, const platform::SysopIncoming& in) {
    const platform::SysopMessage& m = in.message;
    if (m.version != platform::SYSOP_WIRE_VERSION) {
        bye(ep, in.peer, SysopBye::VERSION,
            "This door speaks version " + std::to_string(platform::SYSOP_WIRE_VERSION) +
                " of the sysop console's messages, the console version " + std::to_string(m.version) +
                ": use the glombery-sysop installed with this door.");
        return;
    }
    const bool from_watcher = in.peer == ep.watcher;
    switch (m.type) {
    case SysopType::HELLO:
        if (m.payload == std::string(1, static_cast<char>(platform::SysopPurpose::LIST))) return list(c, ep, in.peer);
        if (m.payload == std::string(1, static_cast<char>(platform::SysopPurpose::ATTACH)))
            return attach(c, ep, in.peer);
        break;
    case SysopType::KEYS:
        if (!from_watcher) break;
        c.os.keyboard.feed(m.payload);
        return;
    case SysopType::DETACH:
        if (from_watcher) sysop_left(c, ep);
        ep.drop(in.peer);
        return;
    default:
        break;
    }
    if (from_watcher) sysop_left(c, ep);
    bye(ep, in.peer, SysopBye::BROKEN, "The door did not expect that message.");
}

}  // namespace

void serve_sysop(Console& c) {
    platform::SysopEndpoint* ep = c.os.sysop;
    if (!ep) return;
    platform::SysopIncoming in;
    while (ep->take(in)) {
        if (in.gone) {
            if (in.peer == ep->watcher) sysop_left(c, *ep);
            continue;
        }
        answer(c, *ep, in);
    }
}

bool sysop_watching(const Console& c) { return c.os.sysop && c.os.sysop->watcher >= 0; }

}  // namespace console
