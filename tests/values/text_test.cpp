/*
 * Fixes the behaviour of the byte-string helpers: a one-byte cell, joining, cutting, trimming,
 * comparing, and converting between characters and codes. Text here is a run of bytes with its own
 * length, so NUL is ordinary content and must survive each operation. The character conversions
 * report failure through a RecordingErrors and still return a fallback, so their tests look at
 * both the result and the recorded codes.
 */
#include "values/text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "values/recording_errors.h"

namespace plyswap::values {
namespace {

using ::testing::ElementsAre;

TEST(ByteCell, StartsAsNulAndTakesFirstByteOrBlank) {
    ByteCell cell;
    EXPECT_EQ(cell.byte(), 0x00);
    EXPECT_EQ(cell.text(), std::string(1, '\0'));

    cell.assign("abc");
    EXPECT_EQ(cell.byte(), 'a');
    // Assigning empty text does not keep the old 'a' or go back to NUL: the cell becomes a blank.
    cell.assign("");
    EXPECT_EQ(cell.byte(), 0x20);
    cell.assign(std::string("\xFF\x01", 2));
    // The byte has to come back unsigned; as a signed char it would compare as -1.
    EXPECT_EQ(cell.byte(), 0xFF);
    EXPECT_EQ(cell.text(), "\xFF");
}

TEST(Concat, JoinsBytesIncludingNul) {
    // The explicit count is needed: built from the bare literal, the string would end at the NUL
    // and hold only "a".
    const std::string with_nul("a\0b", 3);
    EXPECT_EQ(concat(with_nul, "\xFF"), std::string("a\0b\xFF", 4));
    EXPECT_EQ(concat("", with_nul), with_nul);
    EXPECT_EQ(concat(with_nul, ""), with_nul);
    EXPECT_EQ(concat("", ""), "");
}

struct SubstringCase {
    const char* name;
    std::string text;
    std::int32_t start;
    std::int32_t length;
    std::string expected;
};

TEST(Substring, ClipsItsRange) {
    const std::string format = "format binary_little_endian 1.0";
    // Positions count from 1, and the range start to start + length - 1 is cut down to the
    // positions that exist. Start -2 with length 5 covers -2 to 2, of which only 1 and 2 hold
    // bytes, hence "ab"; with length 3 it ends at 0 and nothing is left. The INT32 extremes
    // require that start + length is not computed in a way that overflows 32 bits.
    const std::vector<SubstringCase> cases = {
        {"inside", format, 8, 17, "binary_little_end"},
        {"negative length", format, 16, -1, ""},
        {"zero length", format, 3, 0, ""},
        {"start 0 uses up one byte", "abcdefg", 0, 3, "ab"},
        {"negative start uses up more", "abcdefg", -2, 5, "ab"},
        {"negative start uses up all", "abcdefg", -2, 3, ""},
        {"length past the end", "abcdefg", 5, 100, "efg"},
        {"last byte", "abcdefg", 7, 1, "g"},
        {"start past the end", "abcdefg", 8, 1, ""},
        {"whole text", "abcdefg", 1, 7, "abcdefg"},
        {"empty text", "", 1, 1, ""},
        {"NUL bytes kept", std::string("a\0b", 3), 2, 2, std::string("\0b", 2)},
        {"huge length", "abc", 2, INT32_MAX, "bc"},
        {"huge negative start", "abc", INT32_MIN, INT32_MAX, ""},
        {"huge start", "abc", INT32_MAX, INT32_MAX, ""},
    };
    for (const SubstringCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(substring(c.text, c.start, c.length), c.expected);
    }
}

TEST(Trim, RemovesOnlyBlanks) {
    EXPECT_EQ(trim_left("  a b  "), "a b  ");
    EXPECT_EQ(trim_right("  a b  "), "  a b");
    EXPECT_EQ(trim_left("   "), "");
    EXPECT_EQ(trim_right("   "), "");
    EXPECT_EQ(trim_left(""), "");
    EXPECT_EQ(trim_right(""), "");
    // Tabs, carriage returns and NUL are not blanks.
    EXPECT_EQ(trim_right("ply \r"), "ply \r");
    EXPECT_EQ(trim_left("\r ply"), "\r ply");
    EXPECT_EQ(trim_left("\t x"), "\t x");
    // The blank after the NUL goes, and trimming then stops at the NUL.
    EXPECT_EQ(trim_right(std::string("x\0 ", 3)), std::string("x\0", 2));
}

// True is -1 and false is 0, so the results are compared with numbers and not with bool.
TEST(TextComparison, IsBytewiseAndGivesTruthValues) {
    EXPECT_EQ(text_equal("ply", "ply"), -1);
    EXPECT_EQ(text_equal("Ply", "ply"), 0);
    EXPECT_EQ(text_equal("ply", "ply "), 0);
    EXPECT_EQ(text_equal("", ""), -1);
    // The texts differ only after the NUL, so a comparison that stopped there would wrongly find
    // them equal.
    EXPECT_EQ(text_equal(std::string("a\0b", 3), std::string("a\0c", 3)), 0);
    EXPECT_EQ(text_equal(std::string("a\0", 2), "a"), 0);

    EXPECT_EQ(text_not_equal("", ""), 0);
    EXPECT_EQ(text_not_equal("Ply", "ply"), -1);
    EXPECT_EQ(text_not_equal("ply", "pl"), -1);
    EXPECT_EQ(text_not_equal("ply", "ply"), 0);
}

TEST(CharCode, GivesUnsignedFirstByte) {
    testing::RecordingErrors errors;
    EXPECT_EQ(char_code("A", errors), 65);
    EXPECT_EQ(char_code("\xFF"
                        "x",
                        errors),
              255);
    EXPECT_EQ(char_code(std::string(1, '\0'), errors), 0);
    // A cell holds one byte at all times, so this overload has no empty case and takes no error
    // reporter.
    EXPECT_EQ(char_code(ByteCell(0x80)), 0x80);
    EXPECT_TRUE(errors.codes.empty());
}

TEST(CharCode, EmptyTextRecordsError5AndGivesZero) {
    testing::RecordingErrors errors;
    EXPECT_EQ(char_code("", errors), 0);
    EXPECT_THAT(errors.codes, ElementsAre(5));
}

TEST(CharFromCode, MakesOneByteText) {
    testing::RecordingErrors errors;
    EXPECT_EQ(char_from_code(10, errors), "\n");
    EXPECT_EQ(char_from_code(0, errors), std::string(1, '\0'));
    EXPECT_EQ(char_from_code(255, errors), "\xFF");
    EXPECT_TRUE(errors.codes.empty());
}

TEST(CharFromCode, OutOfRangeRecordsError5AndGivesEmptyText) {
    // 256 and -1 lie just outside the accepted 0 to 255; the extremes would show a code being
    // narrowed to a byte before its range is checked.
    for (const std::int32_t code : {256, -1, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(code);
        testing::RecordingErrors errors;
        EXPECT_EQ(char_from_code(code, errors), "");
        EXPECT_THAT(errors.codes, ElementsAre(5));
    }
}

}  // namespace
}  // namespace plyswap::values
