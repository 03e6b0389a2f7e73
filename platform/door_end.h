// How the door tells its host that it ended a call itself without the
// caller leaving through the game: a line of its own on standard error
// (the host's log), never shown to the caller. The design's exit status is
// 0 however the door ends, so these lines are the host's only way to tell
// an eject or a time limit from a hang-up.
#pragma once

#include <string_view>

namespace platform {

inline constexpr std::string_view DOOR_END_EJECTED = "The sysop ejected the caller (F10).";
inline constexpr std::string_view DOOR_END_OUT_OF_TIME = "The caller's time ran out.";

}  // namespace platform
