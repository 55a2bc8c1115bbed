/*
 * Pins down how extended values become integers, singles, doubles and longs, at the points where
 * rounding or range decides the result. Integer and long cases run from tables, with the row's
 * name traced on failure; single and double cases are checked directly. The expected long results
 * build on the integer rule: round first, then cut to 32 bits.
 */
#include "values/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace plyswap::values {
namespace {

constexpr std::int64_t int64_min = std::numeric_limits<std::int64_t>::min();
constexpr extended infinity = std::numeric_limits<extended>::infinity();

struct RoundCase {
    const char* name;
    extended value;
    std::int64_t expected;
};

TEST(RoundToInteger, RoundsTiesToEvenAndSaturatesToInt64Min) {
    // At 2.5 the last place of a 64-bit significand is worth 2^-62, so the two near-tie rows are
    // the closest neighbours of the tie. int64_min is the exact answer for -2^63 but the saturated
    // one for 2^63, the infinities and NaN.
    const std::vector<RoundCase> cases = {
        {"0.5", 0.5L, 0},
        {"1.5", 1.5L, 2},
        {"2.5", 2.5L, 2},
        {"3.5", 3.5L, 4},
        {"-0.5", -0.5L, 0},
        {"-1.5", -1.5L, -2},
        {"-2.5", -2.5L, -2},
        {"just above a tie", 2.5L + 0x1p-62L, 3},
        {"just below a tie", 2.5L - 0x1p-62L, 2},
        {"-2.7", -2.7L, -3},
        {"whole", 947.0L, 947},
        {"largest below 2^63", 0x1p63L - 1.0L, 0x7FFFFFFFFFFFFFFF},
        {"2^63", 0x1p63L, int64_min},
        {"-2^63", -0x1p63L, int64_min},
        {"below -2^63", -0x1p63L - 2.0L, int64_min},
        {"+inf", infinity, int64_min},
        {"-inf", -infinity, int64_min},
        {"NaN", std::numeric_limits<extended>::quiet_NaN(), int64_min},
    };
    for (const RoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(round_to_integer(c.value), c.expected);
    }
}

TEST(StoreSingle, RoundsToNearestEvenAndOverflowsToInfinity) {
    // 2^24 + 1 lies midway between 16777216 and 16777218, and 2^24 + 3 between 16777218 and
    // 16777220; the even significand wins, once downward and once upward.
    EXPECT_EQ(store_single(16777217.0L), 16777216.0f);
    EXPECT_EQ(store_single(16777219.0L), 16777220.0f);
    // One rounding from extended: a double detour would first land on the tie
    // 1 + 2^-24 and then round down to 1.
    EXPECT_EQ(store_single(1.0L + 0x1p-24L + 0x1p-60L), 1.0f + 0x1p-23f);
    EXPECT_EQ(store_single(1e39L), std::numeric_limits<float>::infinity());
    EXPECT_EQ(store_single(-1e39L), -std::numeric_limits<float>::infinity());
    // NaN is unequal even to itself, so EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan(store_single(std::numeric_limits<extended>::quiet_NaN())));
}

TEST(StoreDouble, RoundsToNearestEvenAndOverflowsToInfinity) {
    // The same ties one format up: 2^53 + 1 goes down to 2^53, and 2^53 + 3 goes up to 2^53 + 4.
    EXPECT_EQ(store_double(9007199254740993.0L), 9007199254740992.0);
    EXPECT_EQ(store_double(9007199254740995.0L), 9007199254740996.0);
    EXPECT_EQ(store_double(0.1L), 0.1);
    EXPECT_EQ(store_double(1e309L), std::numeric_limits<double>::infinity());
    EXPECT_EQ(store_double(-1e309L), -std::numeric_limits<double>::infinity());
}

TEST(StoreLong, RoundsThenKeepsLow32Bits) {
    // 2^32 + 1 keeps 1, and -2^31 - 1 wraps to 2^31 - 1. NaN, infinity and 1e30 give 0 because the
    // low 32 bits of int64_min are zero.
    const std::vector<RoundCase> cases = {
        {"4294967297", 4294967297.0L, 1},
        {"2147483648", 2147483648.0L, -2147483648LL},
        {"2147483647", 2147483647.0L, 2147483647},
        {"-2147483649", -2147483649.0L, 2147483647},
        {"2.5", 2.5L, 2},
        {"-3.5", -3.5L, -4},
        {"4294967295.5 rounds to 2^32", 4294967295.5L, 0},
        {"NaN", std::numeric_limits<extended>::quiet_NaN(), 0},
        {"+inf", infinity, 0},
        {"1e30", 1e30L, 0},
    };
    for (const RoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(store_long(c.value), c.expected);
    }
}

}  // namespace
}  // namespace plyswap::values
