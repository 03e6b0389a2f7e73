// Who is on which node of an installation just now, whatever host runs
// the call (velmhost serve, door or play): a node is on while a host holds
// its byte of INPLAY.LCK, and its caller plays the character that INFO.<n>
// names while that character's byte is held too.
#pragma once

#include <string>
#include <vector>

#include "host/demo.h"
#include "platform/files.h"

namespace host {

struct OnlineNode {
    int node = 0;
    std::string name;           // the character, as PLAYER.DAT keeps it; "" not yet in play
};

// The nodes held just now (the locks are the open file's, so a host sees
// its own nodes too), in order.
std::vector<OnlineNode> who_is_online(platform::Files& files, const Installation& inst);

// "node 3 Zoë" (the name in its glyphs), or "node 4 (logging in)".
std::string online_text(const OnlineNode& n);

}  // namespace host
