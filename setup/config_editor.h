// The configuration editor and the questions it shares with install and
// uninstall: the host directory and the sysop's names. GLOMBERY.CFG, five
// text lines, is read and written in the current directory.
#pragma once

#include <string>

#include "setup/setup_state.h"

namespace setup {

// Fills the configuration from GLOMBERY.CFG when it exists (a missing line
// reads as empty) and returns true; returns false and changes nothing when
// there is no such file.
bool read_setup_config(SetupState& st);
// Writes the five lines of GLOMBERY.CFG anew.
void write_setup_config(SetupState& st);

// The configuration menu; returns on S (after saving) or E.
void config_editor(SetupState& st);

// Asks for the host game's directory until it holds VELM.EXE. The separator
// is added when the answer lacks it, and a relative answer is made absolute
// from st.current_dir; an empty answer gives `current` back, unchecked.
std::string ask_host_dir(SetupState& st, const std::string& current);

// A path (UTF-8, as the file system names it) as the code page 437 screen
// can show it; "?" for a character it has no glyph for.
std::string path_for_screen(const std::string& path);

// Asks for a name: 1 real first, 2 real last, 3 the BBS's, 4 the handle
// (where a single space clears it).
std::string ask_name(SetupState& st, int kind);

}  // namespace setup
