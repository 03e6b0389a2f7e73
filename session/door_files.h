// The three files a door session starts from: the module's GLOMBERY.CFG,
// the host's drop file INFO.<node> and its node configuration file
// NODE<n>.DAT. read_door_files fills ModuleConfig, DropInfo and NodeOptions
// (their layouts: formats/) and the door values of the console; a missing
// file ends the program with abort_start's message and a termination code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/node_options.h"
#include "platform/dos_file.h"
#include "session/session.h"

namespace console { struct Console; }

namespace session {

// Termination codes of a failed start.
constexpr std::uint16_t END_NO_DROP_FILE = 4;
constexpr std::uint16_t END_NO_PARAMETER = 5;
constexpr std::uint16_t END_NO_NODE_FILE = 9;
constexpr std::uint16_t END_NO_CONFIG = 10;
// A local session (speed 0) started without a terminal to play it on.
constexpr std::uint16_t END_NO_TERMINAL = 11;

// The node number of the first command-line parameter: a decimal number
// read as far as it goes ("3x" gives 3, "x" gives 0), low 8 bits kept.
std::uint8_t node_number_from_arg(std::string_view arg);

// Reads GLOMBERY.CFG (under its lock), the drop file and the node file, in
// that order. Calls s.session_kind_known as soon as the drop file has told
// whether the call is local. Does not return when a file is missing or a
// STATUS value is wrong; text where the drop file wants a number is
// run-time error 106.
void read_door_files(console::Console& c, Session& s, const std::string& config_path);

// Bells, "ERROR: " + message and bells on the local console, a 2-second
// wait, then the program ends with `code`.
[[noreturn]] void abort_start(console::Console& c, std::string_view message, std::uint16_t code);

// The most of a start-up text file (GLOMBERY.CFG, INFO.<node>, NODE<n>.DAT)
// that is read: hosts write a few hundred bytes. A file that is longer is
// read only this far, back to its last line end in that stretch, so that
// a stray giant (a log written in the wrong place) costs no more memory
// than this.
// (platform::open_text_head with this limit).
constexpr std::size_t START_TEXT_LIMIT = 1 << 20;

// A node-file line's words: 0 for an empty line or a comment (";" as its
// first or second character), else how many of words 1 to 3 it holds.
// Words are separated by spaces only.
int node_file_word_count(std::string_view line);
// Word n (1 to 3) in upper case, cut to 80 characters; empty when missing.
std::string node_file_word(std::string_view line, int n);
// A PORTn line's words: the base address in hexadecimal (no prefix) and the
// IRQ in decimal (low 8 bits); a word that is no valid number gives 0.
formats::PortAddress parse_port_line(std::string_view word2, std::string_view word3);

}  // namespace session
