/*
 * Checks what happens to an error between being raised and being shown. raise_error records an
 * ordinary code and sets the event flag; the dialog comes later, from the check after the
 * statement, and its answer decides whether the program goes on. Critical codes skip that path and
 * end the process at once. The same check also obeys suspension and stop requests. The tests steer
 * it through the shared flags and a scripted box and clock, and see a parked thread or an ended
 * process as an exception.
 */
#include "runtime/runtime.h"

#include <gtest/gtest.h>

#include <climits>

#include "support/fake_platform.h"

namespace plyswap::runtime {
namespace {

using platform::BoxAnswer;
using platform::BoxButtons;
using testing::ProcessExited;
using testing::ProgramParked;

class RuntimeTest : public ::testing::Test {
protected:
    RunControl& flags() { return rig_.runtime.flags(); }
    Runtime& runtime() { return rig_.runtime; }
    testing::ScriptedMessageBox& box() { return rig_.box; }
    testing::FakeClock& clock() { return rig_.clock; }

    testing::TestRuntime rig_;
};

TEST_F(RuntimeTest, ErrorDialogNamesCodeLineAndMessageAndYesGoesOn) {
    box().queue(BoxAnswer::yes);
    runtime().raise_error(76);
    EXPECT_NE(flags().event_flag.load(), 0u);

    // The line number comes with the check, not with the error, so the dialog can name a line only
    // once this runs. Yes clears the pending error and the event flag, but error_line keeps its
    // 95.
    runtime().after_statement(95);

    ASSERT_EQ(box().shown().size(), 1u);
    EXPECT_EQ(box().shown()[0].caption, "Unhandled Error #76");
    EXPECT_EQ(box().shown()[0].text, "Line:95\nPath not found\nContinue?");
    EXPECT_EQ(box().shown()[0].buttons, BoxButtons::yes_no);
    EXPECT_EQ(flags().error_line.load(), 95u);
    EXPECT_FALSE(runtime().error_pending());
    EXPECT_EQ(flags().event_flag.load(), 0u);
    EXPECT_FALSE(flags().end_request.load());
    EXPECT_FALSE(flags().halted.load());
}

TEST_F(RuntimeTest, FirstErrorOfAStatementWins) {
    box().queue(BoxAnswer::yes);
    runtime().raise_error(53);
    runtime().raise_error(70);
    runtime().check_statement(12);

    ASSERT_EQ(box().shown().size(), 1u);
    EXPECT_EQ(box().shown()[0].caption, "Unhandled Error #53");
}

TEST_F(RuntimeTest, CodesOfZeroAndBelowBecomeIllegalFunctionCall) {
    // Each round shows a box, and the yes clears its error; a code left pending would keep the
    // next one from being recorded.
    box().set_default_answer(BoxAnswer::yes);
    for (const std::int32_t code : {0, -1, INT32_MIN}) {
        SCOPED_TRACE(code);
        runtime().raise_error(code);
        EXPECT_EQ(flags().pending_error.load(), 5u);
        runtime().check_statement(7);
        EXPECT_EQ(box().shown().back().caption, "Unhandled Error #5");
        EXPECT_EQ(box().shown().back().text, "Line:7\nIllegal function call\nContinue?");
    }
}

TEST_F(RuntimeTest, CodeWithoutMessageIsUnprintable) {
    box().queue(BoxAnswer::yes);
    runtime().raise_error(15);
    // The largest 32-bit line number must print as unsigned, not as -1.
    runtime().check_statement(4294967295u);
    ASSERT_EQ(box().shown().size(), 1u);
    EXPECT_EQ(box().shown()[0].caption, "Unhandled Error #15");
    EXPECT_EQ(box().shown()[0].text, "Line:4294967295\nUnprintable error\nContinue?");
}

TEST_F(RuntimeTest, DecliningEndsTheProgramWithTheErrorStillPending) {
    for (const BoxAnswer decline : {BoxAnswer::no, BoxAnswer::ok}) {
        SCOPED_TRACE(static_cast<int>(decline));
        // A fresh rig for each answer, since a declined error leaves its runtime halted with 75
        // still pending.
        testing::TestRuntime rig;
        rig.box.queue(decline);
        rig.runtime.raise_error(75);
        EXPECT_THROW(rig.runtime.check_statement(3), ProgramParked);
        EXPECT_TRUE(rig.runtime.flags().end_request.load());
        EXPECT_TRUE(rig.runtime.flags().halted.load());
        EXPECT_EQ(rig.runtime.flags().pending_error.load(), 75u);
    }
}

TEST_F(RuntimeTest, BoxThatCannotBeShownCountsAsYes) {
    box().queue(BoxAnswer::failed);
    runtime().raise_error(52);
    runtime().check_statement(9);
    EXPECT_EQ(box().shown().size(), 1u);
    EXPECT_FALSE(runtime().error_pending());
    EXPECT_FALSE(flags().end_request.load());
}

struct CriticalCase {
    std::int32_t code;
    const char* caption;
};

class CriticalErrorTest : public ::testing::TestWithParam<CriticalCase> {};

TEST_P(CriticalErrorTest, ShowsItsBoxAtOnceAndEndsWithStatusZeroEvenWithAnErrorPending) {
    testing::TestRuntime rig;
    // The pending 53 must neither delay nor replace the critical box: exactly one box is shown,
    // and it belongs to the second code.
    rig.runtime.raise_error(53);
    try {
        rig.runtime.raise_error(GetParam().code);
        FAIL() << "the process did not end";
    } catch (const ProcessExited& exited) {
        EXPECT_EQ(exited.status, 0);
    }
    ASSERT_EQ(rig.box.shown().size(), 1u);
    EXPECT_EQ(rig.box.shown()[0].caption, GetParam().caption);
    EXPECT_EQ(rig.box.shown()[0].text,
              GetParam().code == 11 ? "Division by zero" : "Out of memory");
    EXPECT_EQ(rig.box.shown()[0].buttons, BoxButtons::ok);
}

// The number in the caption is the code less 256 or less 500: 257 gives #1, 502 gives #2 and 518
// gives #18. Code 11 has none.
INSTANTIATE_TEST_SUITE_P(Codes, CriticalErrorTest,
                         ::testing::Values(CriticalCase{11, "Critical Error"},
                                           CriticalCase{257, "Critical Error #1"},
                                           CriticalCase{502, "Critical Error #2"},
                                           CriticalCase{516, "Critical Error #16"},
                                           CriticalCase{518, "Critical Error #18"}),
                         [](const auto& info) { return std::to_string(info.param.code); });

TEST_F(RuntimeTest, CodesBesideTheCriticalRangesAreOrdinary) {
    for (const std::int32_t code : {10, 12, 256, 258, 501, 519}) {
        SCOPED_TRACE(code);
        testing::TestRuntime rig;
        rig.runtime.raise_error(code);
        EXPECT_TRUE(rig.box.shown().empty());
        EXPECT_EQ(rig.runtime.flags().pending_error.load(), static_cast<std::uint32_t>(code));
    }
}

TEST_F(RuntimeTest, SuspendedCheckSleepsTenMillisecondsUntilResumed) {
    flags().suspended.store(true);
    flags().event_flag.store(1);
    // The hook runs during the fake sleep and plays the part of another thread. It resumes the
    // program in the third sleep, so the wait comes to 3 times 10, or 30 ms.
    clock().set_hook([this](unsigned) {
        if (clock().sleeps() == 3) {
            flags().suspended.store(false);
        }
    });

    runtime().check_statement(20);

    EXPECT_EQ(clock().sleeps(), 3u);
    EXPECT_EQ(clock().total_ms(), 30u);
    EXPECT_TRUE(box().shown().empty());
    EXPECT_FALSE(flags().halted.load());
    EXPECT_EQ(flags().event_flag.load(), 0u);
}

TEST_F(RuntimeTest, StopRequestWhileSuspendedHaltsWithoutShowingThePendingError) {
    runtime().raise_error(70);
    flags().suspended.store(true);
    clock().set_hook([this](unsigned) {
        if (clock().sleeps() == 2) {
            flags().stop_request.store(true);
        }
    });

    // The stop outranks the pending 70, so no box appears. The 20 ms are the two suspended sleeps
    // of 10 ms: with the stop already requested, halting adds none of its own 16 ms sleeps.
    EXPECT_THROW(runtime().check_statement(20), ProgramParked);

    EXPECT_TRUE(flags().halted.load());
    EXPECT_FALSE(flags().end_request.load());
    EXPECT_TRUE(box().shown().empty());
    EXPECT_EQ(clock().total_ms(), 20u);
}

TEST_F(RuntimeTest, HaltMarksHaltedThenPollsEverySixteenMillisecondsForTheStop) {
    bool halted_before_first_sleep = false;
    clock().set_hook([this, &halted_before_first_sleep](unsigned) {
        if (clock().sleeps() == 1) {
            // Sampled in the first sleep, since a look after the call could not tell whether
            // halted was set before the waiting or at its end.
            halted_before_first_sleep = flags().halted.load();
        }
        if (clock().sleeps() == 4) {
            flags().stop_request.store(true);
        }
    });

    EXPECT_THROW(runtime().halt_program_thread(), ProgramParked);

    EXPECT_TRUE(halted_before_first_sleep);
    EXPECT_EQ(clock().sleeps(), 4u);
    EXPECT_EQ(clock().total_ms(), 64u);
}

TEST_F(RuntimeTest, AfterStatementDoesNothingWhileTheEventFlagIsClear) {
    // Stored directly because raise_error would set the event flag too. With that flag clear, both
    // the error and the suspension are passed over, and not even error_line is written.
    flags().pending_error.store(53);
    flags().suspended.store(true);

    runtime().after_statement(5);

    EXPECT_TRUE(box().shown().empty());
    EXPECT_EQ(clock().sleeps(), 0u);
    EXPECT_EQ(flags().error_line.load(), 0u);
}

}  // namespace
}  // namespace plyswap::runtime
