// Putting this build's programs into an installation without ever writing
// over a running one: a door running on another node keeps its file (the
// system refuses to write into a running program: "Text file busy").
#pragma once

#include <string>

namespace host {

// Copies `from` to `to`: nothing when `to` already holds the same bytes;
// otherwise a copy beside `to`, renamed over it in one step. False, with
// the reason, when that could not be done; `to` is unchanged then.
bool copy_program(const std::string& from, const std::string& to, std::string& error);

}  // namespace host
