// A sysop endpoint for tests: a test queues what consoles send (by peer
// number) and reads back every message the door sent each of them.
#pragma once

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/sysop_endpoint.h"

namespace platform::testing {

struct FakeSysopEndpoint final : SysopEndpoint {
    std::deque<SysopIncoming> incoming;
    std::map<int, std::vector<SysopMessage>> sent;
    std::set<int> dropped;

    void arrives(int peer, SysopType type, std::string payload = {},
                 std::uint16_t version = SYSOP_WIRE_VERSION) {
        SysopIncoming in;
        in.peer = peer;
        in.message.version = version;
        in.message.type = type;
        in.message.payload = std::move(payload);
        incoming.push_back(std::move(in));
    }
    void hello(int peer, SysopPurpose purpose) {
        arrives(peer, SysopType::HELLO, std::string(1, static_cast<char>(purpose)));
    }
    void goes(int peer) {
        SysopIncoming in;
        in.peer = peer;
        in.gone = true;
        incoming.push_back(std::move(in));
    }
    // The messages peer was sent, of one type.
    std::vector<SysopMessage> of_type(int peer, SysopType type) const {
        std::vector<SysopMessage> out;
        auto it = sent.find(peer);
        if (it == sent.end()) return out;
        for (const SysopMessage& m : it->second)
            if (m.type == type) out.push_back(m);
        return out;
    }

    bool take(SysopIncoming& in) override {
        if (incoming.empty()) return false;
        in = std::move(incoming.front());
        incoming.pop_front();
        return true;
    }
    void send(int peer, std::string_view frame) override {
        std::string buf(frame);
        SysopMessage m;
        while (sysop_take(buf, m) == SysopTake::MESSAGE) sent[peer].push_back(m);
    }
    void drop(int peer) override { dropped.insert(peer); }
};

}  // namespace platform::testing
