#include "values/counting_loop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace plyswap::values {
namespace {

template <typename Variable>
struct LoopRun {
    std::int64_t passes = 0;
    std::vector<Variable> seen;  // the variable in each of the first few passes
    Variable after{};
};

// Runs the loop with an empty body, giving up after `max_passes`.
template <typename Variable>
LoopRun<Variable> run_loop(double start, double limit, double step, std::int64_t max_passes = 100) {
    CountingLoop<Variable> loop(start, limit, step);
    LoopRun<Variable> run;
    while (run.passes < max_passes && loop.next_pass()) {
        if (run.seen.size() < 10) {
            run.seen.push_back(loop.variable());
        }
        ++run.passes;
    }
    run.after = loop.variable();
    return run;
}

TEST(CountingLoop, RunsWhileTheRunningValueIsWithinTheLimit) {
    const LoopRun<single> none = run_loop<single>(1, 0, 1);
    EXPECT_EQ(none.passes, 0);
    EXPECT_EQ(none.after, 1.0f);

    const LoopRun<single> three = run_loop<single>(1, 3, 1);
    EXPECT_EQ(three.passes, 3);
    EXPECT_EQ(three.seen, (std::vector<single>{1, 2, 3}));
    EXPECT_EQ(three.after, 4.0f);

    const LoopRun<single> fractional = run_loop<single>(1, 8.7, 1);
    EXPECT_EQ(fractional.passes, 8);
    EXPECT_EQ(fractional.after, 9.0f);

    const LoopRun<double> down = run_loop<double>(3, 1, -1);
    EXPECT_EQ(down.passes, 3);
    EXPECT_EQ(down.seen, (std::vector<double>{3, 2, 1}));
    EXPECT_EQ(down.after, 0.0);

    const LoopRun<double> not_down = run_loop<double>(1, 3, -1);
    EXPECT_EQ(not_down.passes, 0);
    EXPECT_EQ(not_down.after, 1.0);
}

// Each next value is the stored variable plus the step, so a long variable
// rounds (ties to even) before the step is added; truncating would stick at 1.
TEST(CountingLoop, AddsTheStepToTheStoredVariable) {
    const LoopRun<std::int32_t> run = run_loop<std::int32_t>(1, 4, 0.6);
    EXPECT_EQ(run.seen, (std::vector<std::int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(run.after, 5);

    // The running value 1.6 is within the limit 1.8 although the variable
    // it is stored into (2) is not: the running value decides.
    const LoopRun<std::int32_t> limit = run_loop<std::int32_t>(1, 1.8, 0.6);
    EXPECT_EQ(limit.seen, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(limit.after, 3);
}

TEST(CountingLoop, SingleCountsExactlyUpTo2To24) {
    const LoopRun<single> run = run_loop<single>(1, 16777216, 1, 20000000);
    EXPECT_EQ(run.passes, 16777216);
    // 16777217 rounded to single.
    EXPECT_EQ(run.after, 16777216.0f);
}

TEST(CountingLoop, SingleNeverPassesALimitAbove2To24) {
    CountingLoop<single> loop(16777200, 16777217, 1);
    std::int64_t passes = 0;
    while (loop.variable() != 16777216.0f) {
        ASSERT_TRUE(loop.next_pass());
        ASSERT_LT(++passes, 100);
    }
    // From here 16777216 + 1 rounds back to 16777216 in every pass.
    for (int more = 0; more < 5; ++more) {
        SCOPED_TRACE(more);
        EXPECT_TRUE(loop.next_pass());
        EXPECT_EQ(loop.variable(), 16777216.0f);
    }
}

}  // namespace
}  // namespace plyswap::values
