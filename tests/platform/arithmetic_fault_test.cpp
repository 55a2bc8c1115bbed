/*
 * Checks that SIGFPE is turned into a call to the function given to ArithmeticFaultHandler for as
 * long as that object lives. One test joins the handler to a runtime and follows the fault to the
 * end of the process, so it needs a child process; the others count the calls and check that the
 * former handler comes back.
 */
#include "platform/arithmetic_fault.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <csignal>

#include "platform/system_process.h"
#include "runtime/runtime.h"
#include "support/fake_platform.h"

namespace plyswap::platform {
namespace {

TEST(ArithmeticFaultDeathTest, FaultShowsTheDivisionByZeroBoxAndEndsWithStatusZero) {
    // The threadsafe style runs the test binary afresh for the child instead of going on from a
    // bare fork, which is unreliable once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            testing::ScriptedMessageBox box;
            box.set_echo_to_stderr(true);
            testing::FakeClock clock;
            SystemProcess process;
            runtime::Runtime runtime(box, clock, process);
            ArithmeticFaultHandler handler([&runtime] { runtime.raise_error(11); });
            std::raise(SIGFPE);
        },
        ::testing::ExitedWithCode(0), "^Critical Error\\|Division by zero\n");
}

TEST(ArithmeticFaultTest, CallsBackWhileInstalledAndRestoresThePreviousHandler) {
    struct sigaction before {};
    ::sigaction(SIGFPE, nullptr, &before);
    int faults = 0;
    {
        ArithmeticFaultHandler handler([&faults] { ++faults; });
        // raise sends the signal without a faulting instruction, so the callback can return and
        // the second raise is reached.
        std::raise(SIGFPE);
        std::raise(SIGFPE);
    }
    EXPECT_EQ(faults, 2);
    struct sigaction after {};
    ::sigaction(SIGFPE, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

// A program left running keeps its handler while another is made (as in
// these tests): the newer takes the faults until it goes, then the older
// takes them again.
TEST(ArithmeticFaultTest, HandlersNest) {
    int outer_faults = 0;
    int inner_faults = 0;
    ArithmeticFaultHandler outer([&outer_faults] { ++outer_faults; });
    {
        ArithmeticFaultHandler inner([&inner_faults] { ++inner_faults; });
        std::raise(SIGFPE);
    }
    std::raise(SIGFPE);
    EXPECT_EQ(inner_faults, 1);
    EXPECT_EQ(outer_faults, 1);
}

}  // namespace
}  // namespace plyswap::platform
