// Installing the module into the host game and taking it out again: the
// module's entry in the host's list of extra places (3RDPARTY.DAT), the
// announcements in the host's daily news (LOGNOW.TXT), and the module's
// per-node files (GLOM.0 to GLOM.150) in the host directory.
#pragma once

#include "setup/setup_state.h"

namespace setup {

// Install adds the module's two lines to 3RDPARTY.DAT, uninstall takes them
// out with the GLOM.<n> files; both announce it in the news, and each asks
// for the host directory when the configuration does not give it.
void install_module(SetupState& st);
void uninstall_module(SetupState& st);
// Deletes every GLOM.<n> of the host directory whose first line carries the
// module's title; also used by the reset.
void remove_node_files(SetupState& st);

}  // namespace setup
