// What a killed velmhost (or door) left behind, cleared when serve starts,
// before it takes a call: lock files whose owner is gone, temporary files
// of dead processes, and owner lines in PASSWORD.DAT for records that never
// reached PLAYER.DAT. Each is said in the log.
#pragma once

#include <ostream>

#include "host/demo.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace host {

void clear_stale_files(platform::Files& files, platform::Clock& clock, const Installation& inst,
                       std::ostream& log);

}  // namespace host
