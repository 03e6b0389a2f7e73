// Program end: termination codes and run-time errors.
//
// A DOS program ends with Halt(code) or with a run-time error; either way the
// run-time calls the exit procedure in force before the process goes. Here
// both unwind, as a ProgramEnd, to run_program at the program's entry, which
// runs the exit procedures once. Nothing but run_program (and tests) catches
// a ProgramEnd.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

namespace platform {

struct ProgramEnd {
    std::uint16_t code = 0;         // the termination code, or the error number
    bool runtime_error = false;
    std::uint32_t location = 0;     // where a run-time error was raised
    std::string detail;             // for the sysop: the file and the system's reason
};

// Ends the program with a termination code.
[[noreturn]] void halt(std::uint16_t code);

// Ends the program with a run-time error; `where` identifies the failing
// place (the error log shows it as segment and offset).
[[noreturn]] void run_error(std::uint16_t number,
                            std::source_location where = std::source_location::current());

// A run-time error of a file operation: `detail` names the file and the
// system's reason ("GB2TIME.DAT: No space left on device"). The error log
// entry is the run-time error's as ever; the detail goes to the sysop's
// standard error at the program's end.
[[noreturn]] void file_error(std::uint16_t number, std::string detail,
                             std::source_location where = std::source_location::current());

// A stable 32-bit identifier of a place in the source (file and line).
std::uint32_t location_id(const std::source_location& where);

using ExitProc = std::function<void()>;

// The run-time's program-end state, as the exit procedures see it.
struct Runtime {
    ExitProc exit_proc;                 // the exit procedure in force
    std::uint16_t exit_code = 0;        // termination code, or the error number
    bool error_pending = false;         // the end is a run-time error
    std::uint32_t error_location = 0;
    bool ending = false;                // exit procedures are running
    // Lines for the sysop's standard error once the program has ended: the
    // details of run-time errors, those taken in exit procedures included.
    std::vector<std::string> messages;
};

// Makes `proc` the exit procedure and returns the one that was in force, so
// that the caller can chain to it.
ExitProc install_exit_proc(Runtime& rt, ExitProc proc);

// Runs `body` as the program. However it ends (returning counts as halt(0)),
// the exit procedures run once, each taken out of the slot before it is
// called; an end requested while they run stops them at once. Returns how the
// program ended.
ProgramEnd run_program(Runtime& rt, const std::function<void()>& body);

// Runs `body` inside an exit procedure that must go on when it fails (the
// write-back, before the error log entry): an end it raises is returned
// instead of ending the program. Empty when body returned.
std::optional<ProgramEnd> run_guarded(const std::function<void()>& body);

}  // namespace platform
