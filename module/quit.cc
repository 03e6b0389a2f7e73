// The one way out of the game: the exit event, the write-back of the
// caller's records and the drop file, then termination code 0.
#include "module/game_ops.h"
#include "module/title.h"
#include "session/write_back.h"

namespace module {

void quit_to_host(Door& d) {
    exit_event(d);
    console::write_line(d.con, "");
    session::session_write_back(d.con, d.ses);
    platform::halt(0);
}

}  // namespace module
