// What start-up found out about the machine the door runs on: the
// multitasker type and DESQview. Kept in the console, whose waits give the
// time slice away by it.
#pragma once

#include <cstdint>
#include <string_view>

namespace session {

struct Environment {
    std::uint8_t multitasker_type = 0;
    bool desqview_present = false;
};

}  // namespace session

namespace console { struct Console; }

namespace session {

// Finds the multitasker (type 0 on Linux: none recognised).
void detect_multitasker(Environment& env);
void desqview_check(Environment& env);
// Gives the processor away. idle_ms is how long it may block waiting for
// input: a key wait that has been idle passes a short block; every other
// caller passes 0, so bursts of releases stay short.
void release_time_slice(console::Console& c, int idle_ms = 0);
void release_time_slices(console::Console& c, std::uint16_t n);
bool rip_check(console::Console& c);
// The multitasker line, then the driver's identification when a FOSSIL or
// DigiBoard driver was named (driver_named; the 2-argument form takes a
// non-empty text for that), on the local console.
void show_environment(console::Console& c, std::string_view driver_text);
void show_environment(console::Console& c, std::string_view driver_text, bool driver_named);

}  // namespace session
