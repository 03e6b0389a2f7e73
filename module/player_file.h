// The caller's character in the host's PLAYER.DAT, and whom it is married
// to: another player, or one of the host's two built-in spouses whose
// marriages MARRAGE.DAT and MARBARD.DAT keep.
#pragma once

#include "module/door.h"
#include "session/lock_file.h"

namespace module {

// Reads record player_record_number of the player file into ses.player
// under the file's lock, keeps start_children, marks the records as read
// and finds the spouse. A missing file or record is a run-time error.
void read_player(Door& d);
// Fills game.spouse_name (empty when not married). Called by read_player
// with the player file's lock held; releases it.
void find_spouse(Door& d, session::FileLock& player_lock);

}  // namespace module
