// The setup's main menu and closing screen; see setup_menu.h.
#include "setup/setup_menu.h"

#include <string>

#include "platform/runtime.h"
#include "setup/config_editor.h"
#include "setup/install.h"
#include "setup/reset.h"
#include "setup/setup_console.h"

namespace setup {

namespace {

// Shown under the title on every pass through the menu.
constexpr const char* HEADER_CREDITS[] = {
    "  `2The sysop's setup for the `#Forest Glombery`2, an add-on for `@VELM`2.",
    "  `2Configure it first, then install it into your VELM directory.",
};

// The closing screen's credits block: ten lines, the first and third empty.
constexpr const char* CLOSING_CREDITS[] = {
    "",
    "  `2Thank you for running `#The Forest Glombery `2on your board.",
    "",
    "  `2Your callers walk the Dark Forest of `@VELM `2in search of the Glombery,",
    "  `2and meet creeks, genies, lost children and the Lost Warrior on the way.",
    "  `2Run this setup again whenever your VELM directory moves;",
    "  `2Uninstall takes the module out of VELM's list of places,",
    "  `2and Reset dates the game day today (callers keep their searches left).",
    "  `2Questions and reports are welcome on the support boards.",
    "  `2Enjoy the forest!",
};

// The letter in each pair of parentheses is one of the choices "CIURQ" that the prompt accepts.
constexpr const char* MENU_ENTRIES[] = {
    "`0(`%C`0)`2onfigure `#The Forest Glombery `$<--<< `@Do me first!",
    "`0(`%I`0)`2nstall `%IGM `2into `@VELM.",
    "`0(`%U`0)`2ninstall from `#VELM",
    "`0(`%R`0)`2eset the IGM",
    "`0(`%Q`0)`2uit `$Forest Glombery `2Setup",
};

// Clears and redraws the whole menu on every pass, so nothing a finished entry left on the screen
// stays up. The blank line first puts the title on the second row.
void show_main_menu(SetupState& st) {
    platform::Services& os = st.os;
    setup_clear_screen(os);
    setup_write_line(os);
    setup_write_coded(os, "`!VelmSETUP v" + std::string(SETUP_VERSION) + " `2for `@" +
                              std::string(MENU_TITLE), LINE_END);
    for (const char* line : HEADER_CREDITS) setup_write_coded(os, line, LINE_END);
    setup_write_coded(os, "`#-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-", LINE_END);
    setup_write_line(os);
    for (const char* entry : MENU_ENTRIES) setup_write_coded(os, entry, LINE_END);
}

// Unlike the menu, the title goes on the top row. The last line writes only a colour code and a
// line end, so the screen is left in that colour with the cursor on the row below the credits.
void show_closing_screen(SetupState& st) {
    platform::Services& os = st.os;
    setup_clear_screen(os);
    setup_write_coded(os, "`!VelmSETUP v" + std::string(SETUP_VERSION) +
                              " `2for `$The Forest Glombery v2.00 IGM", LINE_END);
    setup_write_coded(os, "  `$v2.00 Released on:  `!" + std::string(SETUP_RELEASE_DATE), LINE_END);
    for (const char* line : CLOSING_CREDITS) setup_write_coded(os, line, LINE_END);
    setup_write_coded(os, "`%", LINE_END);
}

}  // namespace

// host_dir starts empty on every run. halt never returns, which is what makes setup_main noreturn.
void setup_main(SetupState& st) {
    st.config.host_dir.clear();
    setup_main_menu(st);
    show_closing_screen(st);
    platform::halt(0);
}

void setup_main_menu(SetupState& st) {
    // Runs once, before the first menu is drawn, so every entry finds the time file in place.
    reset_time_file(st, true);
    for (;;) {
        show_main_menu(st);
        // With 'q' as the default, Enter picks Quit. Each letter in "CIURQ" has its own case, and
        // the lowercase keys typed in the tests reach these uppercase cases.
        switch (setup_ask_choice(st.os, 'q', "CIURQ")) {
        case 'C': config_editor(st); break;
        case 'I': install_module(st); break;
        case 'U': uninstall_module(st); break;
        case 'R': reset_module(st); break;
        case 'Q': return;
        }
    }
}

}  // namespace setup
