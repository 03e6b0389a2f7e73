/*
 * Runs program bodies that return, halt or raise run-time errors under run_program, records what
 * the exit procedures observe through captured locals, and checks the returned ProgramEnd, the
 * Runtime fields left behind and the order in which chained procedures run.
 */
#include "platform/runtime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

TEST(Runtime, ReturningIsHaltZero) {
    Runtime rt;
    ProgramEnd end = run_program(rt, [] {});
    EXPECT_EQ(0, end.code);
    EXPECT_FALSE(end.runtime_error);
}

TEST(Runtime, HaltAndRunErrorReachTheExitProcedure) {
    Runtime rt;
    std::vector<std::string> seen;
    // The procedure reads rt while it runs: by then run_program has already copied the end's code
    // and error flag into it.
    install_exit_proc(rt, [&] {
        seen.push_back(std::to_string(rt.exit_code) + (rt.error_pending ? " error" : " halt"));
    });
    ProgramEnd end = run_program(rt, [] { halt(9); });
    EXPECT_EQ(9, end.code);

    // Installed again because run_program took the first procedure out of the slot and left it
    // empty.
    install_exit_proc(rt, [&] {
        seen.push_back(std::to_string(rt.exit_code) + (rt.error_pending ? " error" : " halt"));
    });
    std::uint32_t line = 0;
    end = run_program(rt, [&] {
        line = location_id(std::source_location::current());  // the line before the raise
        run_error(106);
    });
    EXPECT_TRUE(end.runtime_error);
    EXPECT_EQ(106, end.code);
    EXPECT_EQ(rt.error_location, end.location);
    EXPECT_NE(line, end.location);   // the next line: places are told apart
    EXPECT_EQ((std::vector<std::string>{"9 halt", "106 error"}), seen);
}

TEST(Runtime, ExitProcedureChainRunsEachOnce) {
    Runtime rt;
    std::string order;
    install_exit_proc(rt, [&] { order += "first "; });
    ExitProc previous;
    // previous is captured by reference, so the hook sees the first procedure once
    // install_exit_proc has returned it; run_program calls the hook, the hook refills the slot,
    // and the loop then calls the first procedure.
    previous = install_exit_proc(rt, [&] {
        order += "second ";
        install_exit_proc(rt, previous);   // chain on, as the DOS run-time does
    });
    run_program(rt, [] { halt(0); });
    EXPECT_EQ("second first ", order);
    EXPECT_FALSE(rt.exit_proc);
    EXPECT_TRUE(rt.ending);
}

TEST(Runtime, HaltInsideAnExitProcedureEndsAtOnce) {
    Runtime rt;
    std::string order;
    install_exit_proc(rt, [&] { order += "never "; });
    ExitProc previous;
    previous = install_exit_proc(rt, [&] {
        order += "hook ";
        install_exit_proc(rt, previous);
        // halt throws out of the hook after it has reinstalled the first procedure; run_program's
        // catch empties the slot, so neither "never" nor "after" is reached.
        halt(3);
        order += "after ";
    });
    ProgramEnd end = run_program(rt, [] { run_error(2); });
    EXPECT_EQ("hook ", order);
    EXPECT_EQ(2, end.code);          // the end that started it is reported
    EXPECT_TRUE(end.runtime_error);
}

TEST(Runtime, LocationIdIsStableAndNamesTheLine) {
    auto here = std::source_location::current();
    EXPECT_EQ(location_id(here), location_id(here));
    auto there = std::source_location::current();
    EXPECT_NE(location_id(here), location_id(there));
}

}  // namespace
}  // namespace platform
