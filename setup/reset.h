// Resetting the module's game day: GB2TIME.DAT rewritten with today's date
// and the per-node files removed. The configuration, the host's files and
// the callers' daily records stay.
#pragma once

#include "setup/setup_state.h"

namespace setup {

// Writes GB2TIME.DAT anew with today's date; with only_if_missing, only
// when there is no such file.
void reset_time_file(SetupState& st, bool only_if_missing);
// Asks, then resets (Esc leaves everything as it was).
void reset_module(SetupState& st);

}  // namespace setup
