// GB_ERROR.LOG: the one error log, in the current directory, shared by all
// nodes and only ever appended to. The exit hook builds an entry; this file
// knows the texts of an entry and how the log is opened.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"

namespace session {

constexpr char ERROR_LOG_NAME[] = "GB_ERROR.LOG";
constexpr int ERROR_LOG_ATTEMPTS = 15;

// month/day/year without leading zeros: "12/5/2026".
std::string log_date(const platform::DosDate& d);
// The reason text of a termination code (codes 4 and 9 name the node).
std::string termination_reason(std::uint16_t code, std::uint8_t node_number);
// The farewell line to the caller, empty when the code has none.
std::string farewell_line(std::uint16_t code);
// Class text and description of a run-time error: "I/O ERROR      :Bad
// numeric format".
std::string runtime_error_text(std::uint16_t number);
// The segment and offset lines: the two 16-bit halves of the location.
std::string segment_line(std::uint32_t location);
std::string offset_line(std::uint32_t location);

// Appends the lines (CR LF each) to the log: up to 15 attempts to open it
// for appending when it exists, else up to 15 to create it. False when the
// log could not be opened; the entry is then skipped.
bool append_error_log(platform::Files& files, const std::vector<std::string>& lines);

}  // namespace session
