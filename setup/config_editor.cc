// The configuration editor; see config_editor.h.
#include "setup/config_editor.h"

#include <cassert>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/dos_file.h"
#include "platform/linux_terminal.h"
#include "session/door_files.h"
#include "session/lock_file.h"
#include "setup/setup_console.h"

namespace setup {

namespace {

// What the editor offers when there is no configuration yet.
constexpr const char* DEFAULT_HOST_DIR = "C:\\Internet\\Velm\\";
// These defaults are used only when no GLOMBERY.CFG could be read. The host directory gets its own
// default later, so an empty one read from a file is filled in too.
constexpr const char* DEFAULT_BBS_NAME = "Unknown BBS";
constexpr const char* DEFAULT_FIRST_NAME = "Unknown";
constexpr const char* DEFAULT_LAST_NAME = "Sysop";

constexpr const char* RULE = "`#-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-";

// Keys arrive as code page 437 bytes, while Linux names files in UTF-8:
// a path typed at the keyboard is made the name the file system knows.
std::string path_from_keys(const std::string& typed) {
    std::string path;
    for (char ch : typed) {
        const auto b = static_cast<std::uint8_t>(ch);
        // Bytes below 0x80 are the same in code page 437 and UTF-8. Each higher byte is replaced
        // by its multi-byte UTF-8 form, so a typed name matches what the file system stores.
        if (b < 0x80) path.push_back(ch);
        else path += platform::cp437_utf8(b);
    }
    return path;
}

void show_config_menu(SetupState& st) {
    platform::Services& os = st.os;
    const formats::ModuleConfig& c = st.config;
    setup_clear_screen(os);
    setup_write_line(os);
    setup_write_coded(os, std::string("`!The Forest Glombery IGM Setup v") + std::string(SETUP_VERSION), LINE_END);
    setup_write_coded(os, "  `$  Configuration Menu:", LINE_END);
    setup_write_coded(os, RULE, LINE_END);
    // Both paths are held in UTF-8 and go through path_for_screen, so they show as code page 437
    // characters. The digits and letters offered here match the keys that config_editor accepts.
    setup_write_coded(os, "`0(`%1`0) `!Path to VELM:  `$" + path_for_screen(c.host_dir), LINE_END);
    setup_write_coded(os, "    `!Path to IGM:   `$" + path_for_screen(st.program_dir), LINE_END);
    setup_write_coded(os, "`0(`%2`0) `!BBS/web-site name:  `@" + c.bbs_name, LINE_END);
    setup_write_coded(os, "`0(`%3`0) `!Sysop's real name:  `%" + c.sysop_first_name + " " +
                              c.sysop_last_name, LINE_END);
    setup_write_coded(os, "`0(`%4`0) `!Sysop's handle:     `#" + c.sysop_handle, LINE_END);
    setup_write_coded(os, "`0(`%S`0)`!ave Changes and Exit", LINE_END);
    setup_write_coded(os, "`0(`%E`0)`!xit without save", LINE_END);
    setup_write_line(os);
    setup_write_coded(os, "`%  Enter Letter/number wanted (Example: S for Save).", LINE_END);
}

// The directory t (ending in the separator) as an absolute path: a
// relative one is taken from `base`; "." and ".." steps are resolved.
std::string absolute_dir(const std::string& base, const std::string& t) {
    // t must not be empty, because front() is read. ask_host_dir ensures this by adding the
    // separator first. For example, base "/home/s/" and t "../velm/" give "/home/s/../velm/",
    // which normalises to "/home/velm/".
    std::string dir = t.front() == DIR_SEPARATOR ? t : base + t;
    dir = std::filesystem::path(dir).lexically_normal().string();
    // If normalising left no trailing separator, one is added back, so a file name such as
    // VELM.EXE can be appended directly.
    if (dir.empty() || dir.back() != DIR_SEPARATOR) dir.push_back(DIR_SEPARATOR);
    return dir;
}

void ask_handle(SetupState& st) {
    setup_write_coded(st.os, "`2To clear this field, just press enter .  This name will", LINE_END);
    setup_write_coded(st.os, "`2be shown at start up instead of your real name.  Feel", LINE_END);
    setup_write_coded(st.os, "`2free to use `%VELM Color codes, they do work here.", LINE_END);
    // ask_name with kind 4 turns a line holding one space into an empty handle, which clears the
    // field.
    st.config.sysop_handle = ask_name(st, 4);
}

}  // namespace

std::string path_for_screen(const std::string& path) {
    std::string shown;
    for (std::size_t i = 0; i < path.size();) {
        const auto lead = static_cast<std::uint8_t>(path[i]);
        // The lead byte gives the sequence length: 1 below 0x80, 4 from 0xF0, 3 from 0xE0 and 2
        // from 0xC0. A continuation byte (0x80 to 0xBF) gets 0, meaning it cannot start a
        // character. For example, C3 A9 needs 2: cp starts as 0x03, then (0x03 << 6) | 0x29 gives
        // 0xE9.
        const std::size_t need = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        char32_t cp = need == 1 ? lead : need == 2 ? lead & 0x1F : need == 3 ? lead & 0x0F : lead & 0x07;
        // A sequence cut off by the end of the string, or with a byte that is not a continuation,
        // is not whole. It shows as '?', and only one byte is skipped, so the next byte is decoded
        // afresh.
        bool whole = need > 0 && i + need <= path.size();
        for (std::size_t k = 1; whole && k < need; ++k) {
            const auto b = static_cast<std::uint8_t>(path[i + k]);
            whole = (b & 0xC0) == 0x80;
            cp = (cp << 6) | (b & 0x3F);
        }
        const int ch = whole ? platform::cp437_from_unicode(cp) : -1;
        // Control characters, DEL and code points with no code page 437 form (-1) all appear as
        // '?'.
        shown.push_back(ch >= 0x20 && ch != 0x7F ? static_cast<char>(ch) : '?');
        i += whole ? need : 1;
    }
    return shown;
}

bool read_setup_config(SetupState& st) {
    // When the file is missing, st.config is left untouched and false is returned, so
    // config_editor fills in the defaults. Only the first session::START_TEXT_LIMIT of the file is
    // read.
    if (!session::file_exists(st.os.files, CONFIG_FILE)) return false;
    platform::TextReader r =
        platform::open_text_head(st.os.files, CONFIG_FILE, session::START_TEXT_LIMIT);
    st.config = formats::read_module_config(r);
    return true;
}

void write_setup_config(SetupState& st) {
    // Under the file's lock, as the door reads it: a door starting while
    // the sysop saves reads the old lines or the new ones, never a mix.
    session::FileLock lock(st.os.files, st.os.clock, CONFIG_FILE);
    platform::rewrite_text(st.os.files, CONFIG_FILE, formats::module_config_lines(st.config));
    lock.release();
}

void config_editor(SetupState& st) {
    formats::ModuleConfig& c = st.config;
    if (!read_setup_config(st)) {
        c.bbs_name = DEFAULT_BBS_NAME;
        c.sysop_first_name = DEFAULT_FIRST_NAME;
        c.sysop_last_name = DEFAULT_LAST_NAME;
        c.sysop_handle.clear();
    }
    if (c.host_dir.empty()) c.host_dir = DEFAULT_HOST_DIR;
    // The menu is redrawn after every edit. Only S, which saves under the lock, and E leave the
    // loop. E writes nothing, but the edits stay in st.config.
    for (;;) {
        show_config_menu(st);
        char key = setup_ask_choice(st.os, 's', "1234SE");
        setup_write_line(st.os);
        setup_write_line(st.os);
        switch (key) {
        case '1': c.host_dir = ask_host_dir(st, c.host_dir); break;
        case '2': c.bbs_name = ask_name(st, 3); break;
        case '3':
            c.sysop_first_name = ask_name(st, 1);
            c.sysop_last_name = ask_name(st, 2);
            break;
        case '4': ask_handle(st); break;
        case 'S': write_setup_config(st); return;
        case 'E': return;
        }
    }
}

std::string ask_host_dir(SetupState& st, const std::string& current) {
    for (;;) {
        setup_write_coded(st.os, "`2Path to VELM files (EX C:\\Internet\\Velm\\)? `2", NO_LINE_END);
        std::string t = path_from_keys(setup_read_line(st.os));
        if (t.empty() || t.back() != DIR_SEPARATOR) t.push_back(DIR_SEPARATOR);
        // After the separator is added, a size of 1 means the line was empty or just the
        // separator, so the current directory is kept.
        if (t.size() == 1) return current;
        t = absolute_dir(st.current_dir, t);
        // The door reads the line back cut to its length: a longer path
        // would send it looking for its files somewhere else.
        if (t.size() > formats::CONFIG_TEXT_MAX) {
            setup_write_coded(st.os, "`2That path is too long: GLOMBERY.CFG keeps " +
                                         std::to_string(formats::CONFIG_TEXT_MAX) + " characters of it.",
                              LINE_END);
            setup_more_prompt(st.os);
            continue;
        }
        // A path is accepted only if VELM.EXE exists in it. Otherwise the prompt repeats, so the
        // loop ends only with a valid path or an empty line.
        if (session::file_exists(st.os.files, t + "VELM.EXE")) return t;
        setup_write_coded(st.os, "`2That is NOT VELM's dir!  \"VELM.EXE\" not found!", LINE_END);
        setup_more_prompt(st.os);
    }
}

std::string ask_name(SetupState& st, int kind) {
    // WHAT is indexed by kind - 1: 1 is the first name, 2 the last name, 3 the BBS name and 4 the
    // handle.
    static constexpr const char* WHAT[] = {"REAL FIRST", "REAL LAST", "BBS's", "HANDLE"};
    assert(kind >= 1 && kind <= 4);
    setup_write_coded(st.os, "`$What is your `@", NO_LINE_END);
    setup_write_coded(st.os, WHAT[kind - 1], NO_LINE_END);
    setup_write_coded(st.os, kind < 4 ? " `$name? `!" : "`2? `!", NO_LINE_END);
    std::string line = setup_read_line(st.os);
    if (kind == 4 && line == " ") return {};
    return line;
}

}  // namespace setup
