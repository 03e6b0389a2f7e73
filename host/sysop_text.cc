// Control characters made visible for the sysop's terminal.
#include "host/sysop_text.h"

#include "platform/linux_terminal.h"

namespace host {

// A byte below 0x20 is shown as '^' followed by the byte plus 0x40: ESC (0x1B) becomes "^[" and
// NUL becomes "^@". DEL is shown as "^?", and a byte from 0x80 up becomes its UTF-8 code page 437
// glyph. The reserve is a lower bound, since no byte shrinks.
std::string visible(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x20) {
            out += '^';
            out += static_cast<char>(b + 0x40);
        } else if (b == 0x7F) {
            out += "^?";
        } else if (b >= 0x80) {
            out += platform::cp437_utf8(b);
        } else {
            out += ch;
        }
    }
    return out;
}

std::string log_time(platform::Clock& clock) {
    // Fields below 10 get a leading zero, so 7 becomes "07"; the year is not padded.
    const auto two = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    const platform::DosDate d = clock.today();
    const platform::DosTime t = clock.time_of_day();
    return std::to_string(d.year) + "-" + two(d.month) + "-" + two(d.day) + " " + two(t.hour) +
           ":" + two(t.minute) + ":" + two(t.second);
}

}  // namespace host
