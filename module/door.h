// The running door: one record that main builds over the machine and hands
// down. Operations take the narrowest piece they need.
#pragma once

#include "comm/port.h"
#include "console/console.h"
#include "module/game.h"
#include "module/records.h"
#include "platform/services.h"
#include "session/session.h"

namespace module {

struct Door {
    explicit Door(platform::Services& os_) : os(os_), port(os_), con(os_, port) {}
    Door(const Door&) = delete;
    Door& operator=(const Door&) = delete;

    platform::Services& os;
    comm::Port port;
    console::Console con;
    session::Session ses;
    Game game;
};

}  // namespace module
