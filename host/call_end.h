// How a call ended, for the sysop's log: each way a call can end is told
// apart, so that the log can be acted on (a caller out of time, an address
// guessing passwords).
#pragma once

#include <string_view>

namespace host {

enum class CallEnd {
    NONE,
    DOOR_ENDED,         // the door ended by itself: the caller left through the game
    CALLER_HUNG_UP,
    CALLER_STALLED,     // read nothing for too long while output waited
    HOST_STOPPED,
    EJECTED,            // the sysop's F10, as the door told it
    OUT_OF_TIME,        // the caller's minutes ran out, as the door told it
    IDLE,               // typed nothing for the host's idle limit
    LOGIN,              // ended at the login otherwise (too slow, the files' trouble)
    WRONG_PASSWORD,     // a wrong password, the last try
    CHARACTER_BUSY,     // the character plays on another node
    NO_NODE,            // the node was in use
};

const char* call_end_text(CallEnd e);
// The call ended before any door: the login's own ends.
bool ended_at_login(CallEnd e);
// What the door told on its standard error of how it ended the call
// (platform/door_end.h); NONE for any other line.
CallEnd door_told_end(std::string_view line);

}  // namespace host
