// Every program answers --help and --version on standard output, with exit
// status 0, and touches no file: asked in an empty directory, the directory
// stays empty (no GB_ERROR.LOG, no GB2TIME.DAT, no GLOMBERY.CFG).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/testing/shell.h"
#include "platform/testing/temp_dir.h"

namespace host {
namespace {

namespace fs = std::filesystem;

using platform::testing::built_program;
using platform::testing::read_file;
using platform::testing::shell_quoted;

struct Asked {
    int status = -1;
    std::string out, err;
};

// Runs the program with `param` in `dir`, standard input from /dev/null;
// what it said goes to files outside `dir`.
Asked ask(const std::string& program, const std::vector<std::string>& params,
          const fs::path& dir, const fs::path& said) {
    const std::string out = (said / "out").string(), err = (said / "err").string();
    std::string cmd = "cd " + shell_quoted(dir.string()) + " && " + shell_quoted(built_program(program));
    for (const std::string& p : params) cmd += " " + shell_quoted(p);
    cmd += " </dev/null >" + shell_quoted(out) + " 2>" + shell_quoted(err);
    const int rc = std::system(cmd.c_str());
    Asked a;
    a.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    a.out = read_file(out);
    a.err = read_file(err);
    return a;
}

Asked ask(const std::string& program, const std::string& param, const fs::path& dir,
          const fs::path& said) {
    return ask(program, std::vector<std::string>{param}, dir, said);
}

TEST(ProgramHelp, EveryProgramAnswersHelpAndVersionAndTouchesNothing) {
    const struct {
        const char* program;
        const char* version;
    } programs[] = {
        {"glombery", "glombery 2.00 (The Forest Glombery 2.00)\n"},
        {"velmsetup", "velmsetup 1.00 (The Forest Glombery 2.00)\n"},
        {"velmhost", "velmhost 2.00 (The Forest Glombery 2.00)\n"},
    };
    for (const auto& p : programs) {
        SCOPED_TRACE(p.program);
        if (!fs::exists(built_program(p.program))) GTEST_SKIP() << p.program << " is not built";
        platform::testing::TempDir dir("glombery-help"), said("glombery-said");

        Asked help = ask(p.program, "--help", dir.path(), said.path());
        EXPECT_EQ(0, help.status);
        EXPECT_EQ(0u, help.out.find(std::string("usage: ") + p.program)) << help.out;
        EXPECT_NE(std::string::npos, help.out.find("--version")) << help.out;
        EXPECT_EQ("", help.err);

        Asked version = ask(p.program, "--version", dir.path(), said.path());
        EXPECT_EQ(0, version.status);
        EXPECT_EQ(p.version, version.out);

        Asked wrong = ask(p.program, "--frobnicate", dir.path(), said.path());
        EXPECT_EQ(2, wrong.status);
        EXPECT_EQ("", wrong.out);
        EXPECT_EQ(std::string(p.program) + ": unknown option --frobnicate (try " + p.program +
                      " --help)\n",
                  wrong.err);

        EXPECT_TRUE(fs::is_empty(dir.path()));
    }
}

// Each of velmhost's commands answers --help and --version as the program
// does, wherever the word stands, before it reads or makes anything:
// `init --help` makes no directory named --help.
TEST(ProgramHelp, EveryVelmhostCommandAnswersHelpAndVersionAndTouchesNothing) {
    if (!fs::exists(built_program("velmhost"))) GTEST_SKIP() << "velmhost is not built";
    const std::vector<std::vector<std::string>> commands = {
        {"init"}, {"init", "--empty"}, {"init", "demo"}, {"play"}, {"play", "demo", "1"},
        {"show"}, {"serve", "demo", "2323"}, {"door", "demo"}, {"who"}, {"passwd", "demo"},
    };
    for (const auto& command : commands) {
        for (const char* asked : {"--help", "--version"}) {
            platform::testing::TempDir dir("glombery-help"), said("glombery-said");
            std::vector<std::string> params = command;
            params.emplace_back(asked);
            SCOPED_TRACE(::testing::PrintToString(params));
            const Asked a = ask("velmhost", params, dir.path(), said.path());
            EXPECT_EQ(0, a.status) << a.err;
            if (std::string(asked) == "--help")
                EXPECT_EQ(0u, a.out.find("usage: velmhost")) << a.out;
            else
                EXPECT_EQ("velmhost 2.00 (The Forest Glombery 2.00)\n", a.out);
            EXPECT_EQ("", a.err);
            EXPECT_TRUE(fs::is_empty(dir.path()));
        }
    }
}

// VelmSETUP takes no parameters: one is refused before anything is drawn
// or written.
TEST(ProgramHelp, VelmsetupRefusesAParameter) {
    if (!fs::exists(built_program("velmsetup"))) GTEST_SKIP() << "velmsetup is not built";
    platform::testing::TempDir dir("glombery-help"), said("glombery-said");
    Asked a = ask("velmsetup", "reset", dir.path(), said.path());
    EXPECT_EQ(2, a.status);
    EXPECT_EQ("", a.out);
    EXPECT_EQ("velmsetup takes no parameters (try velmsetup --help)\n", a.err);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// The hint after init names velmhost as it was started, so it can be
// copied as it stands (velmhost is rarely on the PATH; build/ holds it).
TEST(VelmhostInit, TellsHowToPlayWithTheProgramAsStarted) {
    if (!fs::exists(built_program("velmhost"))) GTEST_SKIP() << "velmhost is not built";
    platform::testing::TempDir dir("glombery-hint");
    const std::string out = platform::testing::run_output(
        "cd " + shell_quoted(dir.path().string()) + " && " + shell_quoted(built_program("velmhost")) +
        " init demo");
    EXPECT_NE(std::string::npos,
              out.find("Play it with: " + built_program("velmhost") + " play demo 1\n"))
        << out;
}

}  // namespace
}  // namespace host
