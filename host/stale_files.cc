// Clearing what a killed process left in the installation.
#include "host/stale_files.h"

#include "formats/file_names.h"
#include "host/passwords.h"
#include "host/sysop_text.h"
#include "platform/dos_file.h"
#include "platform/linux_leftovers.h"
#include "platform/runtime.h"

namespace host {

void clear_stale_files(platform::Files& files, platform::Clock& clock, const Installation& inst,
                       std::ostream& log) {
    const auto say = [&](const std::string& dir, const std::string& line) {
        log << log_time(clock) << " at start: " << visible(dir + line) << std::endl;
    };
    for (const std::string& line :
         platform::clear_leftovers(inst.host_dir, {"PLAYER.DAX", "PASSWORD.DAX", "LOGNOW.TXX"}))
        say(inst.host_dir, line);
    for (const std::string& line :
         platform::clear_leftovers(inst.module_dir, {"GB2TIME.DAX", "BERY2.DAX"}))
        say(inst.module_dir, line);
    // Owners of records past PLAYER.DAT's end: a maker killed before it
    // wrote the record (characters.h). Taken out, so that a record added
    // later by anything else is never found owned.
    std::string error;
    int dropped = 0;
    const std::optional<platform::ProgramEnd> failed = platform::run_guarded([&] {
        const std::string players = inst.host_dir + formats::PLAYER_FILE;
        if (!files.exists(players)) return;
        const std::uint32_t count =
            platform::record_count(files, players, formats::PLAYER_RECORD_SIZE);
        dropped = drop_owners_from(files, clock, password_path(inst), count, error);
    });
    if (failed) error = failed->detail.empty() ? "file error " + std::to_string(failed->code)
                                               : failed->detail;
    if (dropped > 0)
        say("", "PASSWORD.DAT: took out " + std::to_string(dropped) +
                    " owner line(s) of characters that were never made");
    else if (!error.empty())
        say("", error);
}

}  // namespace host
