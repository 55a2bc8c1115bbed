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
        std::raise(SIGFPE);
        std::raise(SIGFPE);
    }
    EXPECT_EQ(faults, 2);
    struct sigaction after {};
    ::sigaction(SIGFPE, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
}  // namespace plyswap::platform
