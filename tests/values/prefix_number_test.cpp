/*
 * Checks how to_number turns text with an ampersand prefix into a value: H or h selects
 * hexadecimal, O or o octal, and the digits form a 64-bit pattern that is read as signed. Both
 * tests walk a table and give each text its own RecordingErrors, so the codes seen belong to that
 * call alone. One table holds texts that must report nothing, including those without a usable
 * digit, which yield 0; the other holds numbers wider than 64 bits.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "values/recording_errors.h"
#include "values/to_number.h"

namespace plyswap::values {
namespace {

using ::testing::ElementsAre;

struct PrefixCase {
    const char* name;
    std::string text;
    extended expected;
};

std::string zeros(std::size_t count) {
    return std::string(count, '0');
}

TEST(ToNumberPrefixForm, ReadsHexadecimalAndOctal) {
    // Sixteen F digits set all 64 bits, which as a signed number is -1. An octal digit carries
    // three bits, so 21 digits fill 63 bits and a 22nd in front can only be 1.
    const std::vector<PrefixCase> cases = {
        {"hex upper", "&H1F", 31},
        {"hex lower", "&h1f", 31},
        {"octal upper", "&O17", 15},
        {"octal lower", "&o17", 15},
        {"after blanks", "  &H1F", 31},
        {"after a tab", "\t&HFF", 255},
        {"sixteen bits", "&HFFFF", 65535},
        {"stops at a non-digit", "&H1FG", 31},
        {"8 is not octal", "&O78", 7},
        {"a blank ends the digits", "&H1 2", 1},
        {"no digits", "&O8", 0},
        {"nothing after the letter", "&H", 0},
        {"nothing after the ampersand", "&", 0},
        {"blank before the digits", "&H 1", 0},
        {"no binary form", "&B101", 0},
        {"other letter", "&X10", 0},
        {"sign before ampersand", "-&H10", 0},
        {"sixteen hex digits, all ones", "&HFFFFFFFFFFFFFFFF", -1},
        {"top bit only", "&H8000000000000000", -0x1p63L},
        {"largest positive", "&H7FFFFFFFFFFFFFFF", 0x1p63L - 1},
        {"leading zeros are not counted", "&H" + zeros(16) + "1", 1},
        {"22 octal digits starting with 1", "&O1777777777777777777777", -1},
        {"21 octal digits", "&O777777777777777777777", 0x1p63L - 1},
        {"octal leading zeros", "&O" + zeros(30) + "17", 15},
    };
    for (const PrefixCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::RecordingErrors errors;
        EXPECT_EQ(to_number(c.text, errors), c.expected);
        EXPECT_TRUE(errors.codes.empty());
    }
}

TEST(ToNumberPrefixForm, TooManyDigitsRecordsError6AndGivesZero) {
    // The limit is on significant digits: 17 hex digits starting with 1 mean 2^64, one more than
    // 64 bits hold, and 22 octal digits starting with 2 mean 2 * 8^21, also 2^64.
    const std::vector<PrefixCase> cases = {
        {"17 hex digits", "&H10000000000000000", 0},
        {"17 after leading zeros", "&H" + zeros(5) + "1" + zeros(16), 0},
        {"more than 17 hex digits", "&HFFFFFFFFFFFFFFFF0000", 0},
        {"22 octal digits starting with 2", "&O2000000000000000000000", 0},
        {"23 octal digits starting with 1", "&O10000000000000000000000", 0},
    };
    for (const PrefixCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::RecordingErrors errors;
        EXPECT_EQ(to_number(c.text, errors), c.expected);
        EXPECT_THAT(errors.codes, ElementsAre(6));
    }
}

}  // namespace
}  // namespace plyswap::values
