// The error log's texts and its opening; see error_log.h.
#include "session/error_log.h"

#include <cstdio>

namespace session {

namespace {

// Each entry pairs one code with its text. The tables are searched by find_text rather than
// indexed, so their codes may have gaps.
struct CodeText { std::uint16_t code; const char* text; };

// Codes 4 and 9 are absent here because termination_reason builds those texts itself with the node
// number.
constexpr CodeText REASONS[] = {
    {0, "Normal Termination"},
    {1, "Carrier Lost"},
    {2, "Time Limit Exceeded"},
    {3, "User Inactivity Timeout"},
    {5, "No node specified."},
    {6, "Directory Change/Read Error"},
    {7, "CTS Timeout"},
    {8, "Forced Exit via RAXIT Semaphore"},
    {10, "Cannot Find GLOMBERY.CFG"},
    {11, "No terminal for a local session"},
};

// Only codes 0 to 3 have a farewell; farewell_line gives an empty string for any other code.
constexpr CodeText FAREWELLS[] = {
    {0, "Returning to the Mundane World..."},
    {1, "They seem to have left."},
    {2, "*** YOU'VE BEEN HERE TOO LONG ***"},
    {3, "You seem to have fallen asleep."},
};

constexpr CodeText ERROR_DESCRIPTIONS[] = {
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "File access denied"},
    {6, "Bad file handle"},
    {12, "Bad file access code"},
    {15, "Bad drive number"},
    {16, "Can't remove current dir"},
    {17, "Can't rename across drives"},
    {100, "Disk read error, read past EOF on Typed File"},
    {101, "Disk write error"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Bad numeric format"},
    {150, "Disk is write-protected"},
    {151, "Unknown diskette unit"},
    {152, "Drive not ready"},
    {153, "Unknown command"},
    {154, "CRC error in data"},
    {155, "Bad drive request structure length"},
    {156, "Disk seek error"},
    {157, "Unknown diskette type"},
    {158, "Sector not found"},
    {159, "Printer is out of paper"},
    {160, "Device write fault"},
    {161, "Device read fault"},
    {162, "Hardware failure"},
    {200, "Division by zero"},
    {201, "Range check"},
    {202, "Stack overflow"},
    {203, "Heap overflow (Not enough memory to run)"},
    {204, "Bad pointer operation"},
    {205, "Floating point overflow"},
    {206, "Floating point underflow"},
    {207, "Bad floating point operation"},
};

// A linear scan that returns the first matching text, or nullptr when the code is not in the
// table.
template <std::size_t N>
const char* find_text(const CodeText (&table)[N], std::uint16_t code) {
    for (const CodeText& entry : table)
        if (entry.code == code) return entry.text;
    return nullptr;
}

// Every class text is 16 characters with the colon last, so descriptions start in one column.
// Number 0 and numbers from 250 up are unknown.
const char* error_class(std::uint16_t number) {
    if (number >= 1 && number <= 99) return "DOS ERROR      :";
    if (number >= 100 && number <= 149) return "I/O ERROR      :";
    if (number >= 150 && number <= 199) return "CRITICAL ERROR :";
    if (number >= 200 && number <= 249) return "FATAL ERROR    :";
    return "UNKNOWN ERROR  :";
}

std::string hex4(std::uint32_t v) {
    char buf[8];
    // Only the low 16 bits are printed, as four upper-case hex digits with zero padding, which
    // fits buf with its terminator.
    std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(v & 0xFFFF));
    return buf;
}

std::string crlf_lines(const std::vector<std::string>& lines) {
    std::string out;
    // The last line gets its CR LF too; an empty list gives an empty entry.
    for (const std::string& line : lines) out += line + "\r\n";
    return out;
}

}  // namespace

std::string log_date(const platform::DosDate& d) {
    return std::to_string(d.month) + "/" + std::to_string(d.day) + "/" + std::to_string(d.year);
}

std::string termination_reason(std::uint16_t code, std::uint8_t node_number) {
    // Node 3 gives "Cannot Find INFO.3", and code 9 with node 3 gives "Cannot Find NODE3.DAT".
    if (code == 4) return "Cannot Find INFO." + std::to_string(node_number);
    if (code == 9) return "Cannot Find NODE" + std::to_string(node_number) + ".DAT";
    const char* text = find_text(REASONS, code);
    // A code found in no table falls back to its digits, so 12 gives "12".
    return text ? text : std::to_string(code);
}

std::string farewell_line(std::uint16_t code) {
    const char* text = find_text(FAREWELLS, code);
    return text ? text : "";
}

std::string runtime_error_text(std::uint16_t number) {
    const char* text = find_text(ERROR_DESCRIPTIONS, number);
    // Number 106 gives "I/O ERROR      :Bad numeric format", and 300 gives "UNKNOWN ERROR  :300".
    return std::string(error_class(number)) + (text ? text : std::to_string(number));
}

// For location 0x1234ABCD, the segment line shows 1234 and the offset line shows ABCD.
std::string segment_line(std::uint32_t location) { return "  Segment: " + hex4(location >> 16); }

std::string offset_line(std::uint32_t location) { return "  Offset:  " + hex4(location); }

bool append_error_log(platform::Files& files, const std::vector<std::string>& lines) {
    // One append per entry, so entries of two nodes ending at once do not
    // interleave.
    const std::string entry = crlf_lines(lines);
    if (files.exists(ERROR_LOG_NAME)) {
        // Only the append is retried here. A log that exists but stays unwritable through all
        // attempts ends in false below.
        for (int i = 0; i < ERROR_LOG_ATTEMPTS; ++i)
            if (files.append(ERROR_LOG_NAME, entry) == platform::DOS_OK) return true;
        // There but not to be written: given up. Gone meanwhile: created.
        if (files.exists(ERROR_LOG_NAME)) return false;
    }
    // Reached when the log was missing from the start or vanished during the append attempts.
    for (int i = 0; i < ERROR_LOG_ATTEMPTS; ++i) {
        // Created holding the entry, in one step: never left empty by a
        // full disk; another node that created it in between keeps its
        // entry, and this one is appended after it.
        int rc = files.create_with(ERROR_LOG_NAME, entry);
        if (rc == platform::DOS_OK) return true;
        // Another node created the log between the check and this create, so the entry is appended
        // after that node's entry instead.
        if (rc == platform::DOS_FILE_EXISTS && files.append(ERROR_LOG_NAME, entry) == platform::DOS_OK)
            return true;
    }
    // After fifteen rounds that neither created nor appended, the entry is dropped and the caller
    // is told so.
    return false;
}

}  // namespace session
