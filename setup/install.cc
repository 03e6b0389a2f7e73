// Install and uninstall; see install.h.
//
// The entry is two lines: the run line (the module program beside the
// setup, a space and an asterisk) and the description (the module's
// title). Uninstall recognises them loosely, so that entries edited by hand
// are found too: the run line by "/GLOMBERY.EXE *" in any case, the
// description by the title's words whatever their colours. The host's list
// is rewritten through a work file that replaces it in one step, so the
// host never finds itself without its list.
//
// Install writes nothing unless it can finish: it needs a configuration (the
// door cannot run without one), a host directory that holds VELM.EXE, and
// no entry of the module in the list yet.
#include "setup/install.h"

#include <string>
#include <vector>

#include "formats/host_files.h"
#include "formats/text.h"
#include "platform/dos_file.h"
#include "session/door_files.h"
#include "session/lock_file.h"
#include "setup/config_editor.h"
#include "setup/setup_console.h"

namespace setup {

namespace {

constexpr const char* ENTRY_FILE = "3RDPARTY.DAT";
constexpr const char* NEWS_FILE = "LOGNOW.TXT";
constexpr const char* WORK_FILE = "Checking.$av";
constexpr const char* HOST_PROGRAM = "VELM.EXE";
constexpr int LAST_NODE_FILE = 150;

// The announcement's separator, as the host's own news has it.
constexpr int NEWS_SEPARATOR_SPACES = 32;
constexpr const char* NEWS_INSTALLED =
    "`0  `0A rustic, old `#Forest Glombery `0was discovered outside of Town today.";
constexpr const char* NEWS_UNINSTALLED =
    "`0  `0The mysterious `%Forest Glombery `0has vanished!`0.";

std::string run_line(const SetupState& st) {
    return st.program_dir + std::string(FILE_BASE_NAME) + ".EXE *";
}

bool is_run_line(std::string_view line) {
    const std::string mark = DIR_SEPARATOR + std::string(FILE_BASE_NAME) + ".EXE *";
    return upper_case_text(line).find(mark) != std::string::npos;
}

bool is_description_line(std::string_view line) {
    const std::string words = formats::strip_all_codes(upper_case_text(MODULE_TITLE));
    return formats::strip_all_codes(upper_case_text(line)).find(words) != std::string::npos;
}

// The host's list as it is on disk, byte for byte: every line with its own
// line end (CR LF, a bare LF, or none after the last), whatever it holds,
// a bare CR or a Ctrl-Z included. Other modules' lines are copied back
// exactly as they were read.
std::vector<std::string> raw_lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find('\n', at);
        end = end == std::string::npos ? bytes.size() : end + 1;
        lines.push_back(bytes.substr(at, end - at));
        at = end;
    }
    return lines;
}

// A raw line without its line end, for matching.
std::string_view line_text(std::string_view raw) {
    if (raw.ends_with('\n')) raw.remove_suffix(1);
    if (raw.ends_with('\r')) raw.remove_suffix(1);
    return raw;
}

std::string read_raw(platform::Files& files, const std::string& path) {
    std::string bytes;
    if (int err = files.read_all(path, bytes))
        platform::file_error(static_cast<std::uint16_t>(err), path + ": " + files.reason());
    return bytes;
}

// Ends with the run-time error naming the file when this user may not
// write it; a file that is not there is left to the step that needs it.
// Install and uninstall ask this of every host file they are to change
// before they change the first, so that they are never left half done.
void require_writable(platform::Files& files, const std::string& path) {
    if (!session::file_exists(files, path)) return;
    if (int err = files.write_at(path, 0, {}))
        platform::file_error(static_cast<std::uint16_t>(err), path + ": " + files.reason());
}

bool entry_present(platform::Files& files, const std::string& list) {
    if (!session::file_exists(files, list)) return false;
    for (const std::string& raw : raw_lines(read_raw(files, list)))
        if (is_run_line(line_text(raw))) return true;
    return false;
}

void refuse(SetupState& st, std::initializer_list<std::string> lines) {
    setup_write_line(st.os);
    for (const std::string& line : lines) setup_write_coded(st.os, line, 1);
    setup_write_line(st.os);
    setup_more_prompt(st.os);
}

// False, with the reason on the screen, when install cannot be finished.
bool ready_to_install(SetupState& st) {
    if (!read_setup_config(st)) {
        refuse(st, {"`@There is no GLOMBERY.CFG here yet: nothing was installed.",
                    "`2Choose `%C`2onfigure first, give VELM's directory and save with `%S`2."});
        return false;
    }
    const std::string& host = st.config.host_dir;
    if (!session::file_exists(st.os.files, host + HOST_PROGRAM)) {
        refuse(st, {"`@GLOMBERY.CFG names " + path_for_screen(host) + " as VELM's directory,",
                    "`@but VELM.EXE is not there: nothing was installed.",
                    "`2Choose `%C`2onfigure and give VELM's directory."});
        return false;
    }
    if (entry_present(st.os.files, host + ENTRY_FILE)) {
        // The list's path on a line of its own, so the lines fit 80 columns.
        refuse(st, {"`$The Forest Glombery is already in VELM's list of extra places,",
                    "`$" + path_for_screen(host) + ENTRY_FILE + ": nothing was added.",
                    "`2To install it from here instead, choose `%U`2ninstall first."});
        return false;
    }
    return true;
}

// Asks for the host directory when the configuration does not give it.
// False when the sysop kept the directory already known: back to the menu.
bool take_host_dir_from_sysop(SetupState& st) {
    std::string answer = ask_host_dir(st, st.config.host_dir);
    if (answer == st.config.host_dir) return false;
    st.config.host_dir = answer;
    return true;
}

void write_announcement(SetupState& st, const char* first_line) {
    const std::string news = st.config.host_dir + NEWS_FILE;
    if (session::file_exists(st.os.files, news)) {
        platform::append_text(st.os.files, news,
                              {first_line, formats::news_separator(NEWS_SEPARATOR_SPACES)});
        return;
    }
    setup_write_coded(st.os, "`2" + path_for_screen(news) + " file `2not found.", LINE_END);
    setup_write_line(st.os, "Could not write Announcement that this IGM was installed.");
}

void report_run_lines_missing(SetupState& st) {
    setup_write_coded(st.os, "`2My run lines were not found in `2 3RDPARTY.DAT`2.", LINE_END);
    setup_write_line(st.os, "If you use an IGM expander, please use it to remove me from its files.");
}

// Takes the module's run and description lines out of the host's list.
void remove_entry(SetupState& st) {
    platform::Files& files = st.os.files;
    const std::string list = st.config.host_dir + ENTRY_FILE;
    const std::string work = st.config.host_dir + WORK_FILE;
    if (!session::file_exists(files, list)) {
        report_run_lines_missing(st);
        return;
    }
    bool found_run_line = false;
    bool found_description = false;
    std::string kept;
    for (const std::string& raw : raw_lines(read_raw(files, list))) {
        // Only the module's own lines go; every other byte stays as it was
        // (an end-of-file mark that an old install's lines followed too).
        const bool run = is_run_line(line_text(raw));
        const bool description = !run && is_description_line(line_text(raw));
        found_run_line = found_run_line || run;
        found_description = found_description || description;
        if (run || description)
            kept.append(raw.find_first_not_of('\x1A'), '\x1A');
        else
            kept += raw;
    }
    // The list is replaced by the work file, which is this user's: a list
    // this user may not write (the host's own, read-only) is refused before
    // anything is written, rather than replaced under its owner.
    if (found_run_line && found_description) require_writable(files, list);
    platform::write_whole(files, work, kept);
    if (!found_run_line) {
        report_run_lines_missing(st);
    } else if (found_description) {
        setup_write_line(st.os, "Done!");
        platform::rename_file(files, work, list);
    } else {
        setup_write_line(st.os, "Small Error:The description was not found.");
    }
    session::delete_if_exists(files, work);
}

}  // namespace

void install_module(SetupState& st) {
    setup_write_line(st.os);
    if (!ready_to_install(st)) return;
    require_writable(st.os.files, st.config.host_dir + ENTRY_FILE);
    require_writable(st.os.files, st.config.host_dir + NEWS_FILE);

    setup_write_line(st.os);
    setup_write_coded(st.os, "  `%Adding Forest Glombery IGM entry lines to 3rdparty.dat ...", LINE_END);
    const std::string list = st.config.host_dir + ENTRY_FILE;
    const std::vector<std::string> entry = {run_line(st), std::string(MODULE_TITLE)};
    if (session::file_exists(st.os.files, list))
        platform::append_text(st.os.files, list, entry);
    else
        platform::rewrite_text(st.os.files, list, entry);

    setup_write_line(st.os);
    setup_write_coded(st.os, "  `$Adding Announcement to VELM's Daily Log... ", LINE_END);
    write_announcement(st, NEWS_INSTALLED);

    setup_write_line(st.os);
    setup_write_coded(st.os, "`$  The Forest Glombery v2.00 Installation Finished!", LINE_END);
    setup_write_line(st.os);
    setup_more_prompt(st.os);
}

void uninstall_module(SetupState& st) {
    setup_write_line(st.os);
    setup_write_line(st.os);
    setup_write_coded(st.os, "`2Un-installing `2" + std::string(FILE_BASE_NAME) + "`2...", LINE_END);
    if (!read_setup_config(st) && !take_host_dir_from_sysop(st)) return;
    if (!session::file_exists(st.os.files, st.config.host_dir + HOST_PROGRAM)) {
        setup_write_line(st.os, "The VELM path was NOT validated.  Please enter the real path.");
        if (!take_host_dir_from_sysop(st)) return;
    }

    setup_write_coded(st.os, "`2Removing `2" + std::string(FILE_BASE_NAME) +
                                 " `2from `23RDPARTY.DAT`2...", LINE_END);
    require_writable(st.os.files, st.config.host_dir + NEWS_FILE);
    remove_entry(st);
    write_announcement(st, NEWS_UNINSTALLED);
    remove_node_files(st);

    setup_write_line(st.os, "Done!");
    setup_more_prompt(st.os);
}

void remove_node_files(SetupState& st) {
    setup_write_coded(st.os, "`2Searching for any `2GLOM.? `2files needing to be removed...", LINE_END);
    setup_write_line(st.os, "Please be patient!");
    for (int n = 0; n <= LAST_NODE_FILE; ++n) {
        const std::string path = st.config.host_dir + "GLOM." + std::to_string(n);
        if (!session::file_exists(st.os.files, path)) continue;
        std::string first_line =
            platform::open_text_head(st.os.files, path, session::START_TEXT_LIMIT).read_line(255);
        if (first_line.find(MODULE_TITLE) != std::string::npos)
            platform::erase_file(st.os.files, path);
    }
}

}  // namespace setup
