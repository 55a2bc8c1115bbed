/*
 * Pins down how to_number reads decimal text into an extended value: where reading stops, how the
 * point and exponent place the digits, and how the result is rounded. The table tests go through
 * expect_decimal_cases, which demands the exact value and no recorded error; the range and 64-bit
 * integer tests call to_number directly. Text that is no number is not an error here: what was
 * read before the stopping byte counts, or 0 if that was nothing.
 */
#include "values/to_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "values/recording_errors.h"

namespace plyswap::values {
namespace {

constexpr extended infinity = std::numeric_limits<extended>::infinity();

struct DecimalCase {
    const char* name;
    std::string text;
    extended expected;
};

std::string repeated(char byte, std::size_t count) {
    return std::string(count, byte);
}

// Compares with EXPECT_EQ and no tolerance, so expected fractions need the L suffix: 0.1 as a
// double differs from 0.1L and would fail.
void expect_decimal_cases(const std::vector<DecimalCase>& cases) {
    for (const DecimalCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::RecordingErrors errors;
        EXPECT_EQ(to_number(c.text, errors), c.expected);
        EXPECT_TRUE(errors.codes.empty());
    }
}

TEST(ToNumber, ReadsUntilAByteThatCannotContinue) {
    // Blanks and tabs are skipped even between digits, so "1 000" is 1000, while another byte that
    // does not fit ends the number. An exponent letter or sign with no digit after it adds
    // nothing: "1E+" is still 1. The negative zero case passes for either sign of zero, since -0
    // and 0 compare equal.
    expect_decimal_cases({
        {"plain", "947", 947},
        {"leading blanks", "  947", 947},
        {"trailing carriage return", "947\r", 947},
        {"tabs and blanks anywhere", "\t9\t4 7 ", 947},
        {"blank inside digits", "1 000", 1000},
        {"blank after sign", "- 5", -5},
        {"plus sign", "+5", 5},
        {"letters stop", "12abc", 12},
        {"comma stops", "1,000", 1},
        {"no digits", "abc", 0},
        {"empty", "", 0},
        {"only blanks", "   ", 0},
        {"second point stops", "1.2.3", 1.2L},
        {"letter without exponent", "1E", 1},
        {"letter and sign without exponent", "1E+", 1},
        {"letter and minus without exponent", "1E-", 1},
        {"second letter stops", "1E5E3", 100000},
        {"sign after exponent sign stops", "1E+-3", 1},
        {"double sign", "--1", 0},
        {"plus then minus", "+-1", 0},
        {"trailing minus", "1-", 1},
        {"sign inside mantissa", "1+2", 1},
        {"ampersand after digits", "1&H10", 1},
        {"zero", "0", 0},
        {"negative zero", "-0.000", 0},
        {"lone point", ".", 0},
        {"exponent without mantissa", "E5", 0},
        {"lone sign", "-", 0},
    });
}

TEST(ToNumber, PlacesDigitsAndExponent) {
    // The exponent moves the point of the digits already read: "12E-1" is 1.2 and "1.5D-1" is
    // 0.15. D works like E, and in "1.5d+1e" the second letter ends the reading after 1.5 * 10^1.
    // Twenty zeros before the 5 in an exponent must not use up the limit on exponent digits.
    expect_decimal_cases({
        {"exponent", "-1.5E2", -150},
        {"D exponent", "1.5D-1", 0.15L},
        {"lower-case letters", "1.5d+1e", 15},
        {"leading point", ".5", 0.5L},
        {"leading zeros", "00012", 12},
        {"leading fraction zeros", "0.05", 0.05L},
        {"integer and fraction", "120.5", 120.5L},
        {"zeros around", "000.00100", 0.001L},
        {"exponent leading zeros", "1E-0005", 1e-5L},
        {"exponent leading zeros are not counted", "1E" + repeated('0', 20) + "5", 100000},
        {"exponent shifts fraction", "12E-1", 1.2L},
        {"point then exponent", "5.E1", 50},
        {"one tenth", "0.1", 0.1L},
    });
}

TEST(ToNumber, LeavesRangeAsInfinityOrZero) {
    testing::RecordingErrors errors;
    EXPECT_EQ(to_number("1E999999", errors), infinity);
    EXPECT_EQ(to_number("-1E999999", errors), -infinity);
    EXPECT_EQ(to_number("1E-999999", errors), 0);
    // More than 18 exponent digits: the 19th stops the reading.
    EXPECT_EQ(to_number("1E99999999999999999999999", errors), infinity);
    // Cutting this exponent after 18 digits makes it smaller but leaves it far beyond the range,
    // so the result is infinity either way.
    EXPECT_EQ(to_number("1E10000000000000000000", errors), infinity);
    EXPECT_EQ(to_number("1E-99999999999999999999999", errors), 0);
    const extended tiny = to_number("1E-4950", errors);
    // The smallest normal value is near 3.4e-4932, so 1E-4950 survives only with reduced
    // precision; it must not be flushed to zero.
    EXPECT_EQ(std::fpclassify(tiny), FP_SUBNORMAL);
    EXPECT_EQ(tiny, 1e-4950L);
    EXPECT_TRUE(errors.codes.empty());
}

TEST(ToNumber, ConvertsIntegersUpTo64BitsExactly) {
    testing::RecordingErrors errors;
    // Comparing after a cast to an integer type checks each bit. The 64-bit significand of
    // extended is just wide enough for 18446744073709551615, which is 2^64 - 1.
    EXPECT_EQ(static_cast<std::uint64_t>(to_number("12345678901234567890", errors)),
              12345678901234567890ULL);
    EXPECT_EQ(static_cast<std::uint64_t>(to_number("18446744073709551615", errors)),
              18446744073709551615ULL);
    EXPECT_EQ(static_cast<std::int64_t>(to_number("-9223372036854775808", errors)),
              std::numeric_limits<std::int64_t>::min());
    // Beyond double precision, still exact in extended.
    EXPECT_EQ(static_cast<std::uint64_t>(to_number("9007199254740993", errors)),
              9007199254740993ULL);
}

// Above 2^64 the extended values are 2 apart, so odd integers are halfway.
TEST(ToNumber, RoundsCorrectlyOnceToNearestEven) {
    // 2^64 + 1 lies midway between 2^64 and 2^64 + 2 and goes to 2^64, whose significand is even;
    // 2^64 + 3 goes up to 2^64 + 4 for the same reason. The last two cases both end at 2^64 + 2,
    // one from above the lower tie and one from below the upper tie.
    expect_decimal_cases({
        {"tie rounds down to even", "18446744073709551617", 0x1p64L},
        {"tie rounds up to even", "18446744073709551619", 0x1p64L + 4},
        // Digit-by-digit arithmetic rounds the integer part to 2^64 first and
        // then loses the tiny fraction; the exact value is above the tie.
        {"just above a tie", "18446744073709551617.000000000000000000001", 0x1p64L + 2},
        {"just below a tie", "18446744073709551618.999999999999999999999", 0x1p64L + 2},
    });
}

TEST(ToNumber, KeepsRoundingRightBeyond256Digits) {
    // The tie has 20 digits, so with 240 zeros the final 1 is the 261st digit. Even if it is not
    // stored, the fact that it is non-zero must be remembered, or the value would round to 2^64.
    const std::string tie = "18446744073709551617.";
    expect_decimal_cases({
        {"non-zero digit past the store breaks the tie", tie + repeated('0', 240) + "1",
         0x1p64L + 2},
        {"zeros past the store leave the tie", tie + repeated('0', 300), 0x1p64L},
        {"integer digits past the store still count", "1" + repeated('0', 300), 1e300L},
        {"integer digits past the store then fraction", "1" + repeated('0', 299) + ".5", 1e299L},
        {"nines past the store", repeated('9', 300), 1e300L},
        {"leading fraction zeros are not stored", "0." + repeated('0', 300) + "1", 1e-301L},
    });
}

}  // namespace
}  // namespace plyswap::values
