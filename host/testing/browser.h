// A real browser on the web terminal's page: Debian's Chromium driven by
// host/testing/web_check.mjs (playwright-core from web/node_modules).
//
//   const std::string out = host::testing::browse(port, R"([{"status":"connected"}])");
//   EXPECT_NE(std::string::npos, out.find("exit=0")) << out;
#pragma once

#include <string>

#include "platform/testing/shell.h"

namespace host::testing {

// Runs the browser through `steps` (web_check.mjs's list, as JSON); what it
// printed (a line of JSON per dump), then "exit=STATUS".
inline std::string browse(int port, const std::string& steps,
                          const std::string& viewport = "1024x768",
                          const std::string& options = "") {
    using platform::testing::shell_quoted;
    const std::string command = "node " + shell_quoted(std::string(GLOMBERY_SOURCE_DIR) +
                                                       "/host/testing/web_check.mjs") +
        " --url http://127.0.0.1:" + std::to_string(port) + "/ --viewport " + viewport +
        " --steps " + shell_quoted(steps) + " " + options + " 2>&1; echo \"exit=$?\"";
    return platform::testing::run_output(command);
}

}  // namespace host::testing
