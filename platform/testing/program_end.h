// The one way a test catches the program's end: runs a part of a program
// and tells how it ended, if it did (halt or a run-time error), without
// running any exit procedure. To run a body as the whole program, exit
// procedures included, use platform::run_program.
#pragma once

#include <functional>
#include <optional>

#include "platform/runtime.h"

namespace platform::testing {

inline std::optional<ProgramEnd> end_of(const std::function<void()>& body) {
    try {
        body();
    } catch (const ProgramEnd& e) {
        return e;
    }
    return std::nullopt;
}

}  // namespace platform::testing
