// The screen to an attached sysop console; see sysop_endpoint.h.
#include "platform/sysop_endpoint.h"

namespace platform {

void sysop_present(SysopEndpoint& ep, const TextScreen& screen) {
    if (ep.watcher < 0) return;
    if (ep.shown_valid && same_view(ep.shown, screen)) return;
    ep.send(ep.watcher, sysop_frame(SysopType::SCREEN, encode_screen(screen)));
    ep.shown = screen;
    ep.shown_valid = true;
}

}  // namespace platform
