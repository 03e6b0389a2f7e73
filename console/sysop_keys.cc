// The sysop's function keys, seen during any key wait: F1 help line,
// F2 chat, F7 and F8 five minutes more or less, F10 eject. The others do
// nothing.
#include "console/console.h"
#include "console/sysop_console.h"
#include "platform/door_end.h"

namespace console {

void sysop_key(Console& c, std::uint8_t& key, int n) {
    key = 0;
    DoorState& d = c.door;
    switch (n) {
    case 1:
        toggle_help_line(c);
        break;
    case 2:
        // A chat runs nested inside the caller's prompt, which then
        // receives key 3; F2 within the chat does nothing. On a remote
        // call the local keys are an attached sysop's: an F2 that is taken
        // only after that sysop has gone opens no chat with nobody.
        if (!d.in_chat && !(c.os.sysop && !d.local_mode && !sysop_watching(c))) {
            d.in_chat = true;
            sysop_chat(c);
            d.in_chat = false;
            key = 3;
        }
        break;
    case 7:
        d.sysop_minutes = static_cast<std::int16_t>(d.sysop_minutes + 5);
        break;
    case 8:
        d.sysop_minutes = static_cast<std::int16_t>(d.sysop_minutes - 5);
        break;
    case 10:
        sysop_eject(c);
        c.os.display.plain_line(platform::DOOR_END_EJECTED);
        platform::halt(0);
    default:
        break;
    }
}

void sysop_eject(Console& c) {
    write_line(c, "");
    write_line(c, "");
    set_colour(c, 15, 0);
    write_text(c, "The SYSOP has terminated the game and is returning you to the BBS!");
    platform::release_time_slice(c.os);
    // Lets the farewell drain to the caller before the program ends.
    platform::delay_ms(c.os, 500);
    platform::release_time_slice(c.os);
}

}  // namespace console
