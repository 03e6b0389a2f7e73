// The three prompts every game screen uses: the choice prompt with the
// time left, the yes/no prompt and the "more" pause. Rejected keys are
// never echoed.
#include <string>

#include "console/console.h"
#include "platform/text.h"

namespace console {
namespace {

using platform::upper_char;

bool is_default_key(char ch) { return ch == ' ' || ch == 13; }

// Texts are at most 255 characters; a joined text is cut there.
std::string cut(std::string text) {
    if (text.size() > TEXT_MAX) text.resize(TEXT_MAX);
    return text;
}

}  // namespace

void more_prompt(Console& c) {
    if (!key_waiting(c)) write_coded(c, "`0<`2MoRE`0>`2", NO_LINE_END);
    read_key(c);
    write_line(c, "");
}

char ask_yes_no(Console& c) {
    write_coded(c, "  `0[`#Y`0/`5n`0] `3", NO_LINE_END);
    char key = 0;
    do {
        key = static_cast<char>(read_key(c));
        if (is_default_key(key)) key = 'Y';
    } while (upper_char(key) != 'Y' && upper_char(key) != 'N');
    key = upper_char(key);
    write_line(c, std::string(1, key));
    return key;
}

char ask_choice(Console& c, char default_key, std::string_view accepted, std::string_view label) {
    write_line(c, "");
    platform::DosTime now = c.os.clock.time_of_day();
    write_coded(c, cut("  `2[`%" + time_left_text(c, now.hour, now.minute, now.second) + "`2] "), NO_LINE_END);
    write_coded(c,
                cut("`%Your choice, `@" + std::string(label) + "`%?  [`#" +
                    std::string(1, upper_char(default_key)) + "`2] "),
                0);
    char key = 0;
    while (accepted.find(upper_char(key)) == std::string_view::npos) {
        key = static_cast<char>(read_key(c));
        if (is_default_key(key)) key = default_key;
    }
    key = upper_char(key);
    write_line(c, std::string(1, key));
    return key;
}

}  // namespace console
