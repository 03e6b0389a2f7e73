// The one exit hook: every end of the program passes through it. From the
// termination code and a pending run-time error it decides what the sysop
// sees, what goes into GB_ERROR.LOG and what the caller is told.
#pragma once

#include "session/session.h"

namespace console { struct Console; }

namespace session {

// Makes the hook the exit procedure, remembering the one in force (which
// the hook hands over to when done). Installing it again is harmless: it
// runs once.
void install_session_exit_hook(console::Console& c, Session& s);

// Code 0: the farewell line, nothing logged. Another code: the reason on
// the local console and in the log, the code's farewell, a short pause. A
// run-time error: the write-back, the error on the local console and in the
// log. Clears the pending error.
void session_exit_hook(console::Console& c, Session& s);

}  // namespace session
