// The web side of velmhost serve: the page's files and the WebSocket
// upgrade on a port of their own, in the server's one poll loop. A
// connection is a visitor until its request is answered: a file or an
// error, and it is closed; the upgrade, and it becomes a call like a
// telnet caller's (transport_web.cc), or goes back to the call its resume
// token names. Hostile visitors meet limits: the request head's size
// (http.h), a time to send it in, and a number of visitors at once past
// which the port is not read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/serve.h"
#include "platform/linux_io.h"

namespace host {

// Reads the page's files and listens; false with the reason.
bool web_open(Server& s, std::string& error);
// The poll items of the web side, added to `items`: the port, then one per
// visitor.
void web_want(const Server& s, std::vector<platform::PollItem>& items);
// Does what the poll found for them (`items` points at the first of them).
void web_step(Server& s, const platform::PollItem* items, std::int64_t now_ms);
// When a visitor's time runs out next; -1 none.
std::int64_t web_deadline(const Server& s);
// Closes the port and every visitor.
void web_stop(Server& s);

}  // namespace host
