#include <gtest/gtest.h>

#include <fenv.h>

#include <cfenv>
#include <cstdint>
#include <limits>

#include "values/numbers.h"

namespace plyswap::values {
namespace {

#if defined(__x86_64__)
// Spoils every part of the environment the rules depend on: upward rounding,
// division by zero trapping, x87 precision cut to 53 bits. A trap left
// unmasked ends the test binary with SIGFPE.
void spoil_environment() {
    std::feclearexcept(FE_ALL_EXCEPT);
    std::fesetround(FE_UPWARD);
    feenableexcept(FE_DIVBYZERO);
    std::uint16_t control = 0;
    __asm__ __volatile__("fnstcw %0" : "=m"(control));
    control = static_cast<std::uint16_t>((control & ~0x0300u) | 0x0200u);
    __asm__ __volatile__("fldcw %0" : : "m"(control));
}

TEST(FloatingPointEnvironment, RestoresNearestFullPrecisionAndMaskedExceptions) {
    spoil_environment();
    set_floating_point_environment();

    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    volatile extended one = 1;
    volatile extended tiny = 0x1p-63L;
    EXPECT_NE(one + tiny, one) << "significand precision is not 64 bits";
    volatile extended three = 3;
    EXPECT_EQ(one / three, 1.0L / 3.0L) << "x87 does not round to nearest";
    volatile double one_double = 1;
    volatile double three_double = 3;
    EXPECT_EQ(one_double / three_double, 1.0 / 3.0) << "SSE does not round to nearest";

    // Masked exceptions give their default results instead of trapping.
    volatile extended zero = 0;
    EXPECT_EQ(one / zero, std::numeric_limits<extended>::infinity());
    volatile double zero_double = 0;
    EXPECT_EQ(one_double / zero_double, std::numeric_limits<double>::infinity());
    std::feclearexcept(FE_ALL_EXCEPT);
}
#endif

}  // namespace
}  // namespace plyswap::values
