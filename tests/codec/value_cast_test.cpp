// Every value given every type at the edges of their ranges: integers in and
// out of range, negatives into unsigned types, reals that are whole or not,
// NaN and the infinities, doubles rounded to floats (ties to even) and the
// finite doubles too large for a float, integers past a float's 24 bits.
#include "codec/value_cast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace plyswap::codec {
namespace {

using ply::ValueType;

// Nothing here checks that the value fits the type; a case must give one that does, or it would
// test a Number no reading could produce.
Number integer(ValueType type, std::int64_t value) {
    Number number;
    number.type = type;
    number.integer = value;
    return number;
}
Number single(float value) {
    Number number;
    number.type = ValueType::float32;
    number.single = value;
    return number;
}
Number real(double value) {
    Number number;
    number.type = ValueType::float64;
    number.real = value;
    return number;
}

// Copying the bytes gives the float with exactly these bits; a conversion would give the float
// nearest to the integer instead.
float float_of_bits(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

// Needed where == is too weak: 0 and -0 compare equal but differ in their top bit.
std::uint32_t bits_of(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

TEST(ValueCast, IntegersKeepTheirValueOrAreOutOfRange) {
    struct Case {
        ValueType from;
        std::int64_t value;
        ValueType to;
        CastOutcome outcome;
    };
    // A value outside the new type is refused, never wrapped: -1 from int8 must not become
    // 4294967295 as uint32, nor 4294967295 become -1 as int32. The type it comes from sets no
    // limit of its own, so a uint32 holding 65535 fits uint16 exactly.
    const Case cases[] = {
        {ValueType::int32, 127, ValueType::int8, CastOutcome::exact},
        {ValueType::int32, 128, ValueType::int8, CastOutcome::out_of_range},
        {ValueType::int32, -128, ValueType::int8, CastOutcome::exact},
        {ValueType::int32, -129, ValueType::int8, CastOutcome::out_of_range},
        {ValueType::int8, -1, ValueType::uint8, CastOutcome::out_of_range},
        {ValueType::int8, -1, ValueType::uint32, CastOutcome::out_of_range},
        {ValueType::uint8, 255, ValueType::int8, CastOutcome::out_of_range},
        {ValueType::uint32, 65535, ValueType::uint16, CastOutcome::exact},
        {ValueType::uint32, 65536, ValueType::uint16, CastOutcome::out_of_range},
        {ValueType::int16, -32768, ValueType::int32, CastOutcome::exact},
        {ValueType::uint32, 4294967295LL, ValueType::int32, CastOutcome::out_of_range},
        {ValueType::uint32, 2147483647LL, ValueType::int32, CastOutcome::exact},
        {ValueType::int32, -2147483648LL, ValueType::uint32, CastOutcome::out_of_range},
        {ValueType::uint16, 0, ValueType::int8, CastOutcome::exact},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " as " + std::string(ply::type_name(c.to)));
        Number out;
        EXPECT_EQ(cast_number(integer(c.from, c.value), c.to, out), c.outcome);
        // Only an exact cast has its result looked at; what out holds after a refusal is not
        // tested.
        if (c.outcome == CastOutcome::exact) {
            // The result must carry the new type, not the old one, as the type tells which field
            // to read.
            EXPECT_EQ(out.type, c.to);
            EXPECT_EQ(out.integer, c.value);
        }
    }
}

TEST(ValueCast, RealsIntoIntegersOnlyWhenWholeFiniteAndInRange) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        Number value;
        ValueType to;
        CastOutcome outcome;
        // Compared only for exact casts; the refused cases fill it with 0.
        std::int64_t integer;
    };
    // Three refusals are told apart: NaN and the infinities are not_finite, 2.5 is not_integer,
    // and whole values such as 1e300 are out_of_range. In C++, converting a real to an integer
    // type that cannot hold it is undefined, so the range has to be settled before any such
    // conversion. -0.0 counts as exact for an unsigned type although its sign is lost, and both
    // ends of a range belong to it: -2147483648.0 fits int32.
    const Case cases[] = {
        {real(255.0), ValueType::uint8, CastOutcome::exact, 255},
        {real(256.0), ValueType::uint8, CastOutcome::out_of_range, 0},
        {real(-0.0), ValueType::uint8, CastOutcome::exact, 0},
        {real(-1.0), ValueType::uint16, CastOutcome::out_of_range, 0},
        {real(2.5), ValueType::int32, CastOutcome::not_integer, 0},
        {real(1e300), ValueType::int32, CastOutcome::out_of_range, 0},
        {real(-2147483648.0), ValueType::int32, CastOutcome::exact, -2147483648LL},
        {real(4294967295.0), ValueType::uint32, CastOutcome::exact, 4294967295LL},
        {real(4294967296.0), ValueType::uint32, CastOutcome::out_of_range, 0},
        {real(nan), ValueType::int8, CastOutcome::not_finite, 0},
        {real(-inf), ValueType::int32, CastOutcome::not_finite, 0},
        {single(16777216.0f), ValueType::int32, CastOutcome::exact, 16777216},
        {single(0.5f), ValueType::uint8, CastOutcome::not_integer, 0},
        {single(std::numeric_limits<float>::infinity()), ValueType::uint32, CastOutcome::not_finite,
         0},
    };
    for (const Case& c : cases) {
        // The field is chosen by the type, as only one of the two was set; the float widens to
        // double for the text.
        SCOPED_TRACE(
            std::to_string(c.value.type == ValueType::float32 ? c.value.single : c.value.real) +
            " as " + std::string(ply::type_name(c.to)));
        Number out;
        EXPECT_EQ(cast_number(c.value, c.to, out), c.outcome);
        if (c.outcome == CastOutcome::exact) {
            EXPECT_EQ(out.integer, c.integer);
        }
    }
}

TEST(ValueCast, DoublesRoundToTheNearestFloatTiesToEven) {
    // 1 + 2^-24 lies halfway between 1 and the next float, 1 + 2^-23: the
    // tie goes to the even one, 1. 1 + 3 * 2^-24 lies halfway between
    // 1 + 2^-23 and 1 + 2^-22: the even one is 1 + 2^-22.
    struct Case {
        double value;
        std::uint32_t bits;  // the float's, worked out by hand
        CastOutcome outcome;
    };
    // The outcome says whether the value changed, not whether it is usable. 2^-151 is a quarter of
    // the least subnormal float, 2^-149, and becomes zero as rounded, not as out_of_range.
    // 3.4028235e38 lies above the largest float by less than half a step, so it comes down to it.
    // An infinity is exact, for a float has one too.
    const Case cases[] = {
        {1.0, 0x3f800000u, CastOutcome::exact},
        {1.0 + std::ldexp(1.0, -24), 0x3f800000u, CastOutcome::rounded},
        {1.0 + 3 * std::ldexp(1.0, -24), 0x3f800002u, CastOutcome::rounded},
        {1.0 + std::ldexp(1.0, -23), 0x3f800001u, CastOutcome::exact},
        {0.1, 0x3dcccccdu, CastOutcome::rounded},
        {-0.0, 0x80000000u, CastOutcome::exact},
        {3.4028234663852886e38, 0x7f7fffffu, CastOutcome::exact},
        // A double between the largest float and the next step past it
        // rounds down to the largest float.
        {3.4028235e38, 0x7f7fffffu, CastOutcome::rounded},
        {std::ldexp(1.0, -149), 0x00000001u, CastOutcome::exact},
        {std::ldexp(1.0, -151), 0x00000000u, CastOutcome::rounded},
        {std::numeric_limits<double>::infinity(), 0x7f800000u, CastOutcome::exact},
        {-std::numeric_limits<double>::infinity(), 0xff800000u, CastOutcome::exact},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Number out;
        EXPECT_EQ(cast_number(real(c.value), ValueType::float32, out), c.outcome);
        // Unlike a refusal, a rounded cast must fill in the result as an exact one does, so type
        // and bits are checked for both outcomes.
        EXPECT_EQ(out.type, ValueType::float32);
        // Bits rather than values, so that -0.0 must keep its sign: 0x80000000 and not 0.
        EXPECT_EQ(bits_of(out.single), c.bits);
    }
    Number out;
    // A finite double too large for a float is refused instead of turning into infinity, in either
    // sign.
    EXPECT_EQ(cast_number(real(1e39), ValueType::float32, out), CastOutcome::out_of_range);
    EXPECT_EQ(cast_number(real(-1e300), ValueType::float32, out), CastOutcome::out_of_range);
    // NaN stays NaN, of its sign.
    EXPECT_EQ(cast_number(real(-std::numeric_limits<double>::quiet_NaN()), ValueType::float32, out),
              CastOutcome::exact);
    // These two checks read what the NaN cast just above left in out, so no other cast may come
    // between.
    EXPECT_TRUE(std::isnan(out.single));
    EXPECT_TRUE(std::signbit(out.single));
}

TEST(ValueCast, IntegersAndFloatsIntoWiderTypes) {
    // Shared by the casts below and overwritten by them: a check of its value belongs directly
    // after the cast it is about.
    Number out;
    // Past 2^24 an integer may not be a float: the nearest one.
    EXPECT_EQ(cast_number(integer(ValueType::int32, 16777217), ValueType::float32, out),
              CastOutcome::rounded);
    // 16777217 lies midway between 16777216 and 16777218, the floats on either side; the tie goes
    // to the even one, 2^24.
    EXPECT_EQ(out.single, 16777216.0f);
    EXPECT_EQ(cast_number(integer(ValueType::int32, 16777216), ValueType::float32, out),
              CastOutcome::exact);
    EXPECT_EQ(cast_number(integer(ValueType::uint32, 4294967295LL), ValueType::float64, out),
              CastOutcome::exact);
    // A double has 53 significant bits, so integers of 32 bits or fewer fit it without rounding.
    EXPECT_EQ(out.real, 4294967295.0);
    EXPECT_EQ(cast_number(single(float_of_bits(0x3dcccccdu)), ValueType::float64, out),
              CastOutcome::exact);
    // Widening keeps the float's own value, about 0.100000001490116, which is not the double
    // nearest to 0.1; hence the comparison with the widened float.
    EXPECT_EQ(out.real, static_cast<double>(float_of_bits(0x3dcccccdu)));
    EXPECT_EQ(cast_number(integer(ValueType::int8, -128), ValueType::float64, out),
              CastOutcome::exact);
    EXPECT_EQ(out.real, -128.0);
}

TEST(ValueCast, WhyAValueDoesNotFit) {
    // The outcome is passed in, not worked out again, so it must be the one cast_number gave for
    // the same value and type. The message uses the type's PLY name, uchar, and gives the limits
    // of an integer type.
    EXPECT_EQ(
        cast_problem(integer(ValueType::int32, -1), ValueType::uint8, CastOutcome::out_of_range),
        "-1 is out of range for uchar (0 to 255)");
    EXPECT_EQ(cast_problem(real(2.5), ValueType::int32, CastOutcome::not_integer),
              "2.5 is not an integer (int)");
    // For a float the message names no limits, and the value appears in its shortest form, 1e+300.
    EXPECT_EQ(cast_problem(real(1e300), ValueType::float32, CastOutcome::out_of_range),
              "1e+300 is out of range for float");
}

}  // namespace
}  // namespace plyswap::codec
