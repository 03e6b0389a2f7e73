// Reading GLOMBERY.CFG, INFO.<node> and NODE<n>.DAT at the start of a
// session; see door_files.h.
#include "session/door_files.h"

#include "comm/port.h"
#include "console/console.h"
#include "platform/dos_file.h"
#include "platform/runtime.h"
#include "session/lock_file.h"

namespace session {

namespace {

constexpr std::size_t TEXT_MAX = 255;

std::string missing(const std::string& path) {
    return "Configuration file, " + path + ", is missing!";
}

// The lock is held only while open_text_head opens the file and is given back before
// read_module_config parses the reader; the tests check that no lock is left behind.
void read_config(console::Console& c, Session& s, const std::string& path) {
    platform::Files& files = c.os.files;
    FileLock lock(files, c.os.clock, path);
    platform::TextReader r = platform::open_text_head(files, path, START_TEXT_LIMIT);
    lock.release();
    s.config = formats::read_module_config(r);
}

void read_drop_file(console::Console& c, Session& s, const std::string& path) {
    platform::TextReader r = platform::open_text_head(c.os.files, path, START_TEXT_LIMIT);
    formats::read_drop_file(r, s.drop, c.door, path);
    // The file itself is as the host left it; the start goes on as a local
    // session, and standard error says where the speed went.
    if (s.drop.ended_before_speed)
        c.os.runtime.messages.push_back(
            path + ": the file ends before line 10, so the connect speed reads as 0 (a local "
                   "session); a host writes eleven or fourteen lines");
    c.door.local_mode = s.drop.connect_speed == 0;
}

// What the sysop sees of a word from a file: control characters as "?".
std::string shown_word(std::string_view word) {
    // Only bytes below 0x20 and 0x7F are replaced; bytes from 0x80 up pass unchanged because the
    // test is on the unsigned value, so "ON\x7f" shows as "ON?".
    std::string out;
    for (char ch : word) {
        const auto b = static_cast<unsigned char>(ch);
        out.push_back(b < 0x20 || b == 0x7F ? '?' : ch);
    }
    return out;
}

void apply_node_line(console::Console& c, Session& s, std::string_view line,
                     const std::string& path) {
    // Words come back upper-cased, so "status off" and "STATUS OFF" match alike; lines are applied
    // in file order, so a later line overrides an earlier one.
    const std::string keyword = node_file_word(line, 1);
    NodeOptions& node = s.node;
    if (keyword == "STATUS") {
        const std::string value = node_file_word(line, 2);
        // A missing second word is empty, so a bare STATUS line ends the start like any other
        // value.
        if (value == "ON") node.status_line_on = true;
        else if (value == "OFF") node.status_line_on = false;
        else {
            // The screen and the log say no more than this; the BBS's door
            // log learns which file and which word.
            c.os.runtime.messages.push_back(path + ": STATUS takes ON or OFF, not \"" +
                                            shown_word(value) + "\"");
            abort_start(c, "Invalid parameter", END_NO_DROP_FILE);
        }
        // Reached only for ON or OFF, since abort_start does not return; the console's door state
        // follows the node file.
        c.door.status_line_on = node.status_line_on;
    } else if (keyword == "FOSSIL") {
        node.use_fossil = true;
    } else if (keyword == "XFOSSIL") {
        node.use_fossil = true;
        c.port.state.external_fossil = true;
    } else if (keyword == "DIGI") {
        node.use_digiboard = true;
    } else if (keyword == "NORESET") {
        node.no_reset = true;
    } else if (keyword == "NODIRECT") {
        node.no_direct_video = true;
    } else if (keyword.size() == 5 && keyword.starts_with("PORT") && keyword[4] >= '1' &&
               keyword[4] <= '4') {
        // keyword[4] - '1' maps PORT1 to PORT4 onto slots 0 to 3; PORT0, PORT5 or PORT10 fail the
        // checks above and are ignored.
        node.port_table[static_cast<std::size_t>(keyword[4] - '1')] =
            parse_port_line(node_file_word(line, 2), node_file_word(line, 3));
    }
    // NOOPEN and COLOR1 are accepted and do nothing; any other word is
    // ignored with its line.
}

void read_node_file(console::Console& c, Session& s, const std::string& path) {
    platform::TextReader r = platform::open_text_head(c.os.files, path, START_TEXT_LIMIT);
    while (!r.eof()) {
        const std::string line = r.read_line(TEXT_MAX);
        // Zero words means a blank line or a ';' comment in the first two characters; such lines
        // are skipped.
        if (node_file_word_count(line) > 0) apply_node_line(c, s, line, path);
    }
}

}  // namespace

std::uint8_t node_number_from_arg(std::string_view arg) {
    std::uint32_t value = 0;
    for (char ch : arg) {
        // Stops at the first non-digit; "300" accumulates to 300, and the cast below keeps 300 -
        // 256 = 44.
        if (ch < '0' || ch > '9') break;
        value = value * 10 + static_cast<std::uint32_t>(ch - '0');
    }
    return static_cast<std::uint8_t>(value);
}

void read_door_files(console::Console& c, Session& s, const std::string& config_path) {
    console::DoorState& door = c.door;
    // Set before any file is read, so the options a node file leaves out keep these values.
    door.status_line_on = true;
    s.node.status_line_on = true;
    s.node.no_direct_video = false;
    s.node.no_reset = false;
    s.node.use_fossil = false;
    c.port.state.external_fossil = false;
    s.drop.locked_speed = 0;
    s.config.host_dir.clear();
    door.node_number = node_number_from_arg(s.command_arg);
    const std::string node = std::to_string(door.node_number);

    if (!file_exists(c.os.files, config_path)) abort_start(c, missing(config_path), END_NO_CONFIG);
    read_config(c, s, config_path);

    // Both later paths are built from host_dir, so GLOMBERY.CFG must be read first; the node
    // number goes in unpadded, giving names such as "info.1".
    const std::string drop_path = s.config.host_dir + "info." + node;
    if (!file_exists(c.os.files, drop_path)) abort_start(c, missing(drop_path), END_NO_DROP_FILE);
    read_drop_file(c, s, drop_path);
    // Called before the node file is checked, so the caller learns local or remote even when the
    // start then ends on a missing node file.
    if (s.session_kind_known) s.session_kind_known(door.local_mode);

    // Defaults come first, so a PORTn line replaces only its own slot.
    comm::port_load_defaults(s.node.port_table);
    const std::string node_path = s.config.host_dir + "node" + node + ".dat";
    if (!file_exists(c.os.files, node_path)) abort_start(c, missing(node_path), END_NO_NODE_FILE);
    read_node_file(c, s, node_path);
}

void abort_start(console::Console& c, std::string_view message, std::uint16_t code) {
    // Two bells before the message and two after make four in all, the number the tests count.
    platform::screen_write(c.os.screen, "\a\a");
    console::local_line(c, "ERROR: " + std::string(message));
    platform::screen_write(c.os.screen, "\a\a");
    platform::delay_ms(c.os, 2000);
    platform::halt(code);
}

}  // namespace session
