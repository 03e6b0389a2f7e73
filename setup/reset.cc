// The reset; see reset.h.
#include "setup/reset.h"

#include "formats/daily_record.h"
#include "platform/dos_file.h"
#include "session/lock_file.h"
#include "setup/config_editor.h"
#include "setup/install.h"
#include "setup/setup_console.h"

namespace setup {

namespace {
constexpr std::uint8_t KEY_ESC = 27;
}

void reset_time_file(SetupState& st, bool only_if_missing) {
    // A file too short for its record (a full disk's leaving) counts as a
    // missing one.
    if (only_if_missing && session::file_exists(st.os.files, TIME_FILE) &&
        platform::record_count(st.os.files, TIME_FILE, formats::TIME_RECORD_SIZE) > 0)
        return;
    const platform::DosDate today = st.os.clock.today();
    const formats::TimeRecord t{today.year, today.month, today.day};
    // Written whole in one step, never left empty by a full disk.
    platform::write_whole(st.os.files, TIME_FILE, formats::encode_time(t));
}

void reset_module(SetupState& st) {
    setup_write_line(st.os);
    setup_write_line(st.os);
    setup_write_coded(st.os, "`0This will reset all attributes of this IGM except configuration!", LINE_END);
    setup_write_coded(st.os, "`0Press ESC to abort, any Other key to start.", LINE_END);
    if (setup_read_plain_key(st.os) == KEY_ESC) return;

    setup_write_coded(st.os, "`2Resetting time and Other IGM data files...", LINE_END);
    reset_time_file(st, false);
    // The node files stand in the host directory; a reset chosen before
    // anything else in this run takes it from the configuration, rather
    // than searching the setup's own directory.
    if (st.config.host_dir.empty()) read_setup_config(st);
    remove_node_files(st);
    setup_write_line(st.os);
    setup_write_coded(st.os, "`2The Forest Glombery IGM Reset process completed.", LINE_END);
    setup_write_line(st.os);
    setup_more_prompt(st.os);
}

}  // namespace setup
