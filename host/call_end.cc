// The ways a call ends, as the log tells them.
#include "host/call_end.h"

#include "platform/door_end.h"

namespace host {

// Each of the twelve enumerators returns its own text, so the "?" at the end is reached only by a
// value outside the enumeration, such as one made by a cast.
const char* call_end_text(CallEnd e) {
    switch (e) {
    case CallEnd::NONE: return "playing";
    case CallEnd::DOOR_ENDED: return "left through the game";
    case CallEnd::CALLER_HUNG_UP: return "hung up";
    case CallEnd::CALLER_STALLED: return "hung up by the host: read nothing for too long";
    case CallEnd::HOST_STOPPED: return "ended by the host's stop";
    case CallEnd::EJECTED: return "ejected by the sysop";
    case CallEnd::OUT_OF_TIME: return "out of time";
    case CallEnd::IDLE: return "idle: hung up by the host";
    case CallEnd::LOGIN: return "ended at the login";
    case CallEnd::WRONG_PASSWORD: return "ended at the login: wrong password";
    case CallEnd::CHARACTER_BUSY: return "ended at the login: character busy";
    case CallEnd::NO_NODE: return "turned away: the node is in use";
    }
    return "?";
}

// CHARACTER_BUSY and NO_NODE count as login ends as well: in both the call is turned away before
// any door was started.
bool ended_at_login(CallEnd e) {
    return e == CallEnd::LOGIN || e == CallEnd::WRONG_PASSWORD || e == CallEnd::CHARACTER_BUSY ||
           e == CallEnd::NO_NODE;
}

// The line must equal a marker exactly, with no trimming; NONE tells the caller that the door said
// nothing of its end, so another end must be chosen.
CallEnd door_told_end(std::string_view line) {
    if (line == platform::DOOR_END_EJECTED) return CallEnd::EJECTED;
    if (line == platform::DOOR_END_OUT_OF_TIME) return CallEnd::OUT_OF_TIME;
    return CallEnd::NONE;
}

}  // namespace host
