// Where the local console model is shown: the sysop's terminal in a local
// session, nowhere in a remote one (standard output is the caller's there).
#pragma once

#include <string_view>

namespace platform {

struct TextScreen;

struct Display {
    virtual ~Display() = default;
    // True when the model is drawn on a terminal.
    virtual bool drawn() = 0;
    // Brings the terminal up to date with the model (no-op when not drawn).
    virtual void present(const TextScreen& screen) = 0;
    // A plain line for the sysop's log: written to standard error when the
    // model is not drawn, so that what the local console showed at a
    // start-up failure or program end is not lost.
    virtual void plain_line(std::string_view text) = 0;
};

}  // namespace platform
