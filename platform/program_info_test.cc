#include "platform/program_info.h"

#include <gtest/gtest.h>

#include <sstream>

namespace platform {
namespace {

constexpr ProgramInfo DOOR = {"glombery", "2.00", "usage: glombery NODE\n"};

TEST(ProgramInfo, AnswersHelpAndVersionAndRefusesUnknownOptions) {
    const struct {
        std::vector<std::string> params;
        int status;
        const char* out;
        const char* err;
    } cases[] = {
        {{"--help"}, 0, "usage: glombery NODE\n", ""},
        {{"-h", "3"}, 0, "usage: glombery NODE\n", ""},
        {{"--version"}, 0, "glombery 2.00 (The Forest Glombery 2.00)\n", ""},
        {{"--node=3"}, 2, "", "glombery: unknown option --node=3 (try glombery --help)\n"},
        // Everything else is the program's own business: a node number,
        // nothing at all, or a dash the door reads as far as it goes.
        {{"3"}, -1, "", ""},
        {{}, -1, "", ""},
        {{"-1"}, -1, "", ""},
        {{"3", "--help"}, -1, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params.empty() ? "(none)" : c.params.front());
        std::ostringstream out, err;
        EXPECT_EQ(c.status, answer_help_or_version(DOOR, c.params, out, err));
        EXPECT_EQ(c.out, out.str());
        EXPECT_EQ(c.err, err.str());
    }
}

}  // namespace
}  // namespace platform
