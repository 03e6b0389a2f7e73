// Running the built programs and other commands from a test: where the
// build put them, quoting for the shell, and a command's output.
#pragma once

#include <stdio.h>

#include <cstdlib>
#include <string>

namespace platform::testing {

// A program of this build: the build directory ctest names, else the one
// the tests were built in.
inline std::string built_program(const std::string& name) {
    const char* dir = std::getenv("GLOMBERY_BUILD_DIR");
    return std::string(dir && *dir ? dir : GLOMBERY_BUILD_DIR) + "/" + name;
}

// `s` as one word for sh, whatever it holds.
inline std::string shell_quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += (c == '\'') ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// What `command` wrote on its standard output; empty when it did not run.
inline std::string run_output(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    return out;
}

}  // namespace platform::testing
