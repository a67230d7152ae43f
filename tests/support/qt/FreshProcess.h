// Runs a statement in a process that starts from nothing: no Qt application
// yet, no platform facts read and kept yet (the macOS release, for one). The
// test binary is started again for the current test only (gtest's
// re-executing death-test style) and the statement runs there; the
// expectation holds when it raises no failure in that process. Failures are
// printed by the child.
//
//     EXPECT_IN_FRESH_PROCESS({
//         setenv("OSTREL_MACOS_RELEASE", "10.15", 1);
//         ...
//     });
#pragma once

#include <gtest/gtest.h>

namespace qttest {

// Ends the fresh process: 0 when the test had no failure there.
[[noreturn]] void ExitWithTestResult();

} // namespace qttest

#define EXPECT_IN_FRESH_PROCESS(statement)                                                                        \
    do {                                                                                                          \
        GTEST_FLAG_SET(death_test_style, "threadsafe");                                                           \
        EXPECT_EXIT(                                                                                              \
            {                                                                                                     \
                statement;                                                                                        \
                ::qttest::ExitWithTestResult();                                                                   \
            },                                                                                                    \
            ::testing::ExitedWithCode(0), "");                                                                    \
    } while (false)
