// For the fuzz build only (scripts/fuzz, forced in with -include): the
// clang on this machine (14) cannot build libstdc++'s std::source_location,
// which the run-time's error places use. This stands in for it with the
// builtins clang does have; with a compiler that has it, it does nothing.
#pragma once

#include <version>

#ifndef __cpp_lib_source_location
namespace std {
struct source_location {
    static constexpr source_location current(const char* file = __builtin_FILE(),
                                             unsigned line = __builtin_LINE()) noexcept {
        source_location l;
        l.file_ = file;
        l.line_ = line;
        return l;
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr unsigned line() const noexcept { return line_; }
    constexpr unsigned column() const noexcept { return 0; }
    constexpr const char* function_name() const noexcept { return ""; }

private:
    const char* file_ = "";
    unsigned line_ = 0;
};
}  // namespace std
#endif
