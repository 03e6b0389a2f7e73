// VelmSETUP's program body and main menu.
#pragma once

#include "setup/setup_state.h"

namespace setup {

// The whole program: the main menu, then the closing screen; ends the
// program with code 0. program_dir is set by the caller.
[[noreturn]] void setup_main(SetupState& st);
// Creates GB2TIME.DAT when it is missing, then runs the menu until Q.
void setup_main_menu(SetupState& st);

}  // namespace setup
