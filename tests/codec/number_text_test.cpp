// Values between text and their types: each integer type's limits, signs
// and refusals; reals rounded correctly (halfway cases, subnormals, the
// largest and past it, what rounds to zero), nan and inf in any case; the
// shortest text written for a value, which reads back to the same bits;
// the value a text starts with read at once as the whole text is.
#include "codec/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

namespace plyswap::codec {
namespace {

// The value's bits as its type holds them.
std::uint64_t bits_of(const Number& number) {
    // Going by bits tells -0 from 0 and lets a NaN equal itself, neither of which == on the reals
    // would do.
    switch (number.type) {
        case ply::ValueType::float32:
            return std::bit_cast<std::uint32_t>(number.single);
        case ply::ValueType::float64:
            return std::bit_cast<std::uint64_t>(number.real);
        default:
            // A negative integer wraps modulo 2^64, so two different integers still give different
            // bits: -128 becomes 0xffffffffffffff80.
            return static_cast<std::uint64_t>(number.integer);
    }
}

// The reading of a value a text starts with, before a blank, against the
// reading of the whole text: where it takes the whole text, the whole
// reading finds no problem and the same bits.
void expect_start_agrees(const std::string& text, ply::ValueType type) {
    Number whole;
    const TextProblem problem = read_number(text, type, whole);
    Number start;
    // The blank and the 1 after it give the reader a place to stop, so a count equal to
    // text.size() means the value was taken up to the blank and no further.
    const std::size_t taken = read_number_start(text + " 1", type, start);
    // A smaller count is no failure, as the reader may leave a text to the whole reading. The test
    // for more than zero matters for the empty text: a count of 0 equals its size, and the check
    // below would then ask for a problem of none where the whole reading rightly finds
    // not_a_number.
    if (taken > 0 && taken == text.size()) {
        EXPECT_EQ(problem, TextProblem::none) << "read at once";
        // The field compared is chosen by the type stored in each Number, not by the type
        // argument, so both readers have to set it along with the value.
        EXPECT_EQ(bits_of(start), bits_of(whole)) << "read at once";
    }
}

// One text read as one type. The value is compared only where the problem is none, so refused
// texts leave it at 0.
struct IntegerCase {
    std::string text;
    ply::ValueType type;
    TextProblem problem;
    // Signed and 64 bits wide, to hold both -2147483648 of int32 and 4294967295 of uint32.
    std::int64_t value = 0;
};

TEST(NumberText, IntegersInTheirTypesRange) {
    using enum ply::ValueType;
    // The two refusals differ: out_of_range is for a well-formed integer past the type's limits,
    // however long, and not_a_number for a text that is no integer at all, so 1.0 is refused even
    // though it is whole. An unsigned type takes -0 but not -1. 18446744073709551616 is 2^64,
    // which would wrap to 0 in a 64-bit sum and pass as a sound int32. The characters / and :
    // stand just before 0 and just after 9 in ASCII, so a digit test off by one at either end
    // would take them.
    const IntegerCase cases[] = {
        {"255", uint8, TextProblem::none, 255},
        {"256", uint8, TextProblem::out_of_range},
        {"-1", uint8, TextProblem::out_of_range},
        {"-0", uint8, TextProblem::none, 0},
        {"-128", int8, TextProblem::none, -128},
        {"-129", int8, TextProblem::out_of_range},
        {"127", int8, TextProblem::none, 127},
        {"128", int8, TextProblem::out_of_range},
        {"65535", uint16, TextProblem::none, 65535},
        {"65536", uint16, TextProblem::out_of_range},
        {"-32768", int16, TextProblem::none, -32768},
        {"32768", int16, TextProblem::out_of_range},
        {"-2147483648", int32, TextProblem::none, -2147483648LL},
        {"2147483648", int32, TextProblem::out_of_range},
        {"4294967295", uint32, TextProblem::none, 4294967295LL},
        {"4294967296", uint32, TextProblem::out_of_range},
        {"-1", uint32, TextProblem::out_of_range},
        {"99999999999999999999999999", int32, TextProblem::out_of_range},
        {"+42", int32, TextProblem::none, 42},
        {"007", uint8, TextProblem::none, 7},
        {"1.5", int32, TextProblem::not_a_number},
        {"1e3", int32, TextProblem::not_a_number},
        {"1.0", uint8, TextProblem::not_a_number},
        {"abc", int32, TextProblem::not_a_number},
        {"", int32, TextProblem::not_a_number},
        {"+", int32, TextProblem::not_a_number},
        {"-", int8, TextProblem::not_a_number},
        {"+-1", int32, TextProblem::not_a_number},
        {"--1", int32, TextProblem::not_a_number},
        {"0x10", int32, TextProblem::not_a_number},
        {"1,5", int32, TextProblem::not_a_number},
        // Either side of the longest text read in one pass (19 digits).
        {"0000000000000000255", uint8, TextProblem::none, 255},
        {"00000000000000000255", uint8, TextProblem::none, 255},
        {"-000000000000000128", int8, TextProblem::none, -128},
        {"9999999999999999999", uint32, TextProblem::out_of_range},
        {"18446744073709551616", int32, TextProblem::out_of_range},
        {"000000000000000000x", int32, TextProblem::not_a_number},
        {"1/", int32, TextProblem::not_a_number},
        {"9:", int32, TextProblem::not_a_number},
    };
    for (const IntegerCase& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\" as " + std::string(ply::type_name(c.type)));
        Number number;
        EXPECT_EQ(read_number(c.text, c.type, number), c.problem);
        // What number holds after a refusal is left unchecked, so callers get no promise about it
        // from here.
        if (c.problem == TextProblem::none) {
            EXPECT_EQ(number.integer, c.value);
        }
        // This runs for the refused texts too: if the reader at once took the whole of 256 as
        // uint8, the helper would fail, since the whole reading reports a problem there.
        expect_start_agrees(c.text, c.type);
    }
}

struct FloatCase {
    std::string text;
    TextProblem problem;
    std::uint32_t bits = 0;  // the float's bits, from the format's definition
};

TEST(NumberText, FloatsRoundCorrectly) {
    // From 2^24 on, floats are 2 apart. 16777217 lies midway between 0x4b800000 and 0x4b800001 and
    // goes to the even pattern, the lower; 16777219 lies midway between 0x4b800001 and 0x4b800002
    // and goes up. At the small end, half the least subnormal is about 7.00649e-46, so 7.0065e-46
    // rounds up to it and 7.0064e-46 to zero. At the large end the limit is about 3.40282357e38,
    // midway between the largest float and 2^128. Too small is no problem, but a finite text too
    // large is refused rather than read as infinity.
    const FloatCase cases[] = {
        {"1", TextProblem::none, 0x3f800000},
        {"-0", TextProblem::none, 0x80000000},
        {"+0.0", TextProblem::none, 0x00000000},
        {"0.1", TextProblem::none, 0x3dcccccd},
        {".5", TextProblem::none, 0x3f000000},
        {"5.", TextProblem::none, 0x40a00000},
        {"2.5E+1", TextProblem::none, 0x41c80000},
        // Halfway between two floats: to the even one.
        {"16777217", TextProblem::none, 0x4b800000},
        {"16777219", TextProblem::none, 0x4b800002},
        // Just past halfway goes up.
        {"16777217.000001", TextProblem::none, 0x4b800001},
        // The largest float, and what still rounds down to it.
        {"3.4028235e38", TextProblem::none, 0x7f7fffff},
        {"3.40282356e38", TextProblem::none, 0x7f7fffff},
        {"3.4028236e38", TextProblem::out_of_range},
        {"1e39", TextProblem::out_of_range},
        {"-1e39", TextProblem::out_of_range},
        // Subnormals, and what rounds to zero (keeping its sign).
        {"1.4e-45", TextProblem::none, 0x00000001},
        {"1.1754942e-38", TextProblem::none, 0x007fffff},
        {"7.0065e-46", TextProblem::none, 0x00000001},
        {"7.0064e-46", TextProblem::none, 0x00000000},
        {"-1e-50", TextProblem::none, 0x80000000},
        {"inf", TextProblem::none, 0x7f800000},
        {"-Infinity", TextProblem::none, 0xff800000},
        {"+INF", TextProblem::none, 0x7f800000},
        {"1.5.5", TextProblem::not_a_number},
        {"1e", TextProblem::not_a_number},
        {"e5", TextProblem::not_a_number},
        {"0x1p3", TextProblem::not_a_number},
        {"infinit", TextProblem::not_a_number},
        {"+-1", TextProblem::not_a_number},
        {"1,5", TextProblem::not_a_number},
    };
    for (const FloatCase& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        Number number;
        EXPECT_EQ(read_number(c.text, ply::ValueType::float32, number), c.problem);
        if (c.problem == TextProblem::none) {
            // Comparing the patterns checks the sign of zero as well: -0 must give 0x80000000,
            // which == would take for 0.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(number.single), c.bits);
        }
        expect_start_agrees(c.text, ply::ValueType::float32);
    }
}

TEST(NumberText, DoublesRoundCorrectly) {
    struct Case {
        std::string text;
        TextProblem problem;
        std::uint64_t bits = 0;
    };
    // 9007199254740993 is 2^53 + 1, midway between 2^53 and 2^53 + 2, and goes to 2^53. The least
    // subnormal is about 4.94e-324, so 2e-324 is under half of it and becomes zero, while 5e-324
    // becomes the subnormal itself. 1.7976931348623159e308 lies past the midpoint between the
    // largest double and 2^1024, so it no longer rounds down.
    const Case cases[] = {
        {"0.1", TextProblem::none, 0x3fb999999999999aULL},
        {"-0.0", TextProblem::none, 0x8000000000000000ULL},
        {"9007199254740993", TextProblem::none, 0x4340000000000000ULL},  // halfway: even
        {"1.7976931348623157e308", TextProblem::none, 0x7fefffffffffffffULL},
        {"1.7976931348623159e308", TextProblem::out_of_range},
        {"5e-324", TextProblem::none, 0x0000000000000001ULL},
        {"2e-324", TextProblem::none, 0x0000000000000000ULL},
        {"1e-400", TextProblem::none, 0x0000000000000000ULL},
        {"1e309", TextProblem::out_of_range},
        {"-inf", TextProblem::none, 0xfff0000000000000ULL},
        {"1e", TextProblem::not_a_number},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        Number number;
        EXPECT_EQ(read_number(c.text, ply::ValueType::float64, number), c.problem);
        if (c.problem == TextProblem::none) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(number.real), c.bits);
        }
        expect_start_agrees(c.text, ply::ValueType::float64);
    }
    // NaN in any case, with its sign.
    for (const std::string text : {"nan", "NaN", "-nan", "+NAN"}) {
        SCOPED_TRACE(text);
        Number number;
        // An assertion that ends the test, since the checks below mean nothing if no value was
        // read.
        ASSERT_EQ(read_number(text, ply::ValueType::float64, number), TextProblem::none);
        EXPECT_TRUE(std::isnan(number.real));
        // Only a leading minus sets the sign, so +NAN must come out positive like the plain nan.
        EXPECT_EQ(std::signbit(number.real), text[0] == '-');
        // The helper compares bits, so the two readings must produce the very same NaN, not just
        // some NaN of the right sign.
        expect_start_agrees(text, ply::ValueType::float64);
    }
}

TEST(NumberText, ASoundValueOfFewDigitsIsReadAtOnceAndTheRestLeftToTheWholeReading) {
    using enum ply::ValueType;
    struct Case {
        std::string text;
        ply::ValueType type;
        // Whether read_number_start takes the whole text itself. False covers both texts the whole
        // reading refuses, such as 256 as uint8, and sound ones it accepts, such as twenty digits
        // or -1e-50 as a float.
        bool at_once;
    };
    const Case cases[] = {
        {"255", uint8, true},
        {"-0", uint8, true},
        {"+42", int32, true},
        {"-2147483648", int32, true},
        {"0000000000000000255", uint8, true},
        {"0.1", float32, true},
        {".5", float32, true},
        {"5.", float32, true},
        {"-Infinity", float32, true},
        {"+INF", float32, true},
        {"nan", float64, true},
        {"-nan", float32, true},
        {"3.4028235e38", float32, true},
        {"1.4e-45", float32, true},
        {"9007199254740993", float64, true},
        // Twenty digits, and reals too small for their type or too large.
        {"00000000000000000255", uint8, false},
        {"-1e-50", float32, false},
        {"1e-400", float64, false},
        {"3.4028236e38", float32, false},
        {"256", uint8, false},
        {"+-1", float32, false},
        {"+-1", int32, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\" as " + std::string(ply::type_name(c.type)));
        Number start;
        // A tab ends the value here, where expect_start_agrees uses a space, so both blanks are
        // tried on these texts.
        const std::size_t taken = read_number_start(c.text + "\t2", c.type, start);
        // For texts not read at once this asks only that the count differs from the full length;
        // it does not demand 0.
        EXPECT_EQ(taken == c.text.size(), c.at_once);
        expect_start_agrees(c.text, c.type);
    }
}

std::string written(const Number& number) {
    char text[longest_number_text];
    // The string is built from the buffer and the length write_number returns, so the text needs
    // no terminating zero.
    return {text, write_number(number, text)};
}

// The type and its matching field are set together, because bits_of in this file picks the field
// by the type.
Number single(float value) {
    Number number;
    number.type = ply::ValueType::float32;
    number.single = value;
    return number;
}

Number real(double value) {
    Number number;
    number.type = ply::ValueType::float64;
    number.real = value;
    return number;
}

TEST(NumberText, TheShortestTextIsWritten) {
    EXPECT_EQ(written(single(0.1f)), "0.1");
    // This float is about 1.4e-45, yet one digit is enough: its neighbours are 0 and about
    // 2.8e-45, so 1e-45 still reads back to it.
    EXPECT_EQ(written(single(std::bit_cast<float>(0x00000001u))), "1e-45");
    EXPECT_EQ(written(single(std::bit_cast<float>(0x7f7fffffu))), "3.4028235e+38");
    // Written out in full, as this is shorter than 1.6777216e+07.
    EXPECT_EQ(written(single(16777216.0f)), "16777216");
    EXPECT_EQ(written(single(-0.0f)), "-0");
    EXPECT_EQ(written(real(0.1)), "0.1");
    EXPECT_EQ(written(real(1.0 / 3.0)), "0.3333333333333333");
    EXPECT_EQ(written(real(std::bit_cast<double>(std::uint64_t{1}))), "5e-324");
    EXPECT_EQ(written(real(INFINITY)), "inf");
    EXPECT_EQ(written(real(-INFINITY)), "-inf");
    EXPECT_EQ(written(real(NAN)), "nan");
    EXPECT_EQ(written(real(-NAN)), "-nan");
    // Integers of any width share the one 64-bit field, so the type has to be changed together
    // with the value when the Number is used again below.
    Number integer;
    integer.type = ply::ValueType::uint32;
    integer.integer = 4294967295LL;
    EXPECT_EQ(written(integer), "4294967295");
    integer.type = ply::ValueType::int8;
    integer.integer = -128;
    EXPECT_EQ(written(integer), "-128");
}

TEST(NumberText, WrittenValuesReadBackToTheSameBits) {
    // Floats spread over every exponent, and doubles at random, NaNs aside.
    for (std::uint64_t bits = 0; bits <= 0xffffffffu; bits += 65521) {
        // The counter is 64 bits wide so that it can pass 0xffffffff and end the loop; a 32-bit
        // one would wrap and never stop. The step is a little under 2^16, so the 2^23 patterns of
        // one exponent are met about 128 times, with varying low bits.
        const float value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        // The text of a NaN carries its sign but not its other bits, so it could not be held to
        // the same pattern.
        if (std::isnan(value)) {
            continue;
        }
        Number back;
        ASSERT_EQ(read_number(written(single(value)), ply::ValueType::float32, back),
                  TextProblem::none);
        // Ending at the first mismatch keeps a fault from printing tens of thousands of failures.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(back.single), bits) << written(single(value));
    }
    // The fixed seed gives the same values in every run, so a failure can be repeated.
    std::mt19937_64 random(20261216);
    for (int i = 0; i < 100000; ++i) {
        // Drawing the bits rather than the value spreads the doubles over all magnitudes,
        // subnormals and infinities being possible too. About one in 2048 is a NaN and is skipped.
        const std::uint64_t bits = random();
        const double value = std::bit_cast<double>(bits);
        if (std::isnan(value)) {
            continue;
        }
        Number back;
        ASSERT_EQ(read_number(written(real(value)), ply::ValueType::float64, back),
                  TextProblem::none);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(back.real), bits) << written(real(value));
    }
}

TEST(NumberText, BytesInEitherOrder) {
    // The first byte has its top bit set, so in big-endian order it decides the sign.
    const std::uint8_t bytes[] = {0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
    // 0x8001 as a signed 16-bit value is 0x8001 - 0x10000 = -32767, so the sign must be extended
    // into the 64-bit field.
    EXPECT_EQ(number_from_bytes(bytes, ply::ValueType::int16, true).integer, -32767);
    EXPECT_EQ(number_from_bytes(bytes, ply::ValueType::int16, false).integer, 0x0180);
    // The same top bit in an unsigned type must not be extended: the value stays positive.
    EXPECT_EQ(number_from_bytes(bytes, ply::ValueType::uint32, true).integer, 0x80010203LL);
    EXPECT_EQ(number_from_bytes(bytes, ply::ValueType::int32, false).integer, 0x03020180);
    EXPECT_EQ(
        std::bit_cast<std::uint64_t>(number_from_bytes(bytes, ply::ValueType::float64, true).real),
        0x8001020304050607ULL);
    for (const bool big : {true, false}) {
        for (const ply::ValueType type :
             {ply::ValueType::int8, ply::ValueType::uint16, ply::ValueType::int32,
              ply::ValueType::float32, ply::ValueType::float64}) {
            std::uint8_t out[8] = {};
            // A byte order ignored in both directions would still survive this round trip; the
            // fixed values above are what pin down the reading.
            number_to_bytes(number_from_bytes(bytes, type, big), out, big);
            // Only the type's own size is compared, as the rest of out stays zero while bytes goes
            // on.
            EXPECT_TRUE(std::equal(out, out + ply::value_size(type), bytes));
        }
    }
}

}  // namespace
}  // namespace plyswap::codec
