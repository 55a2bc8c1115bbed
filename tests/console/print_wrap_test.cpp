// Where texts land: the pre-check that moves a text which would not fit,
// wrapping inside a long text, and the wrap put off after column 80.
#include <gtest/gtest.h>

#include <string>

#include "console/page_fixture.h"
#include "console/text_page.h"

namespace plyswap::console {
namespace {

using testing::row_of;

void print(ConsoleState& state, std::string_view text) {
    print_text_on(state, text, {});
}

TEST(PrintWrapTest, TextsStartWhereThePreCheckPutsThem) {
    struct Case {
        const char* name;
        int column;
        std::string text;
        // Expected rows 5 and 6, and where the cursor ends.
        std::string row5, row6;
        int row, end_column;
        bool pending_wrap;
    };
    const std::string seventy(70, 'q');
    const std::string seventy_one(71, 'q');
    const Case cases[] = {
        {"fits exactly up to column 80", 11, seventy, row_of(' ', 11, seventy), row_of(' '), 5, 80,
         true},
        {"one byte too many moves to the next row", 11, seventy_one, row_of(' '),
         row_of(' ', 1, seventy_one), 6, 72, false},
        {"a single byte at column 80 fits", 80, "z", row_of(' ', 80, "z"), row_of(' '), 5, 80,
         true},
        {"two bytes at column 80 move", 80, "zz", row_of(' '), row_of(' ', 1, "zz"), 6, 3, false},
        // Control bytes count towards the length: "a" then a line advance.
        {"a control byte that just fits", 79, "a\r", row_of(' ', 79, "a"), row_of(' '), 6, 1,
         false},
        {"a control byte that does not fit", 80, "a\r", row_of(' '), row_of(' ', 1, "a"), 7, 1,
         false},
        {"column 1 never moves", 1, std::string(81, 'r'), row_of('r'), row_of(' ', 1, "r"), 6, 2,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleState state;
        state.cursor_row = 5;
        state.cursor_column = static_cast<std::int16_t>(c.column);
        print(state, c.text);
        EXPECT_EQ(state.row_text(5), c.row5);
        EXPECT_EQ(state.row_text(6), c.row6);
        EXPECT_EQ(state.cursor_row, c.row);
        EXPECT_EQ(state.cursor_column, c.end_column);
        EXPECT_EQ(state.pending_wrap, c.pending_wrap);
    }
}

TEST(PrintWrapTest, TextLongerThanARowFillsRowAfterRow) {
    ConsoleState state;
    print(state, std::string(80, 'a') + std::string(80, 'b') + std::string(40, 'c'));
    EXPECT_EQ(state.row_text(1), row_of('a'));
    EXPECT_EQ(state.row_text(2), row_of('b'));
    EXPECT_EQ(state.row_text(3), row_of(' ', 1, std::string(40, 'c')));
    EXPECT_EQ(state.cursor_row, 3);
    EXPECT_EQ(state.cursor_column, 41);
    EXPECT_FALSE(state.pending_wrap);

    // Two whole rows: the last byte fills column 80 and the wrap waits.
    ConsoleState exact;
    print(exact, std::string(160, 'd'));
    EXPECT_EQ(exact.row_text(2), row_of('d'));
    EXPECT_EQ(exact.row_text(3), row_of(' '));
    EXPECT_EQ(exact.cursor_row, 2);
    EXPECT_EQ(exact.cursor_column, 80);
    EXPECT_TRUE(exact.pending_wrap);
}

class PendingWrapTest : public ::testing::Test {
protected:
    // A message row that ends exactly in column 80 of row 1.
    void SetUp() override {
        print(state_, std::string(80, 'm'));
        ASSERT_EQ(state_.cursor_row, 1);
        ASSERT_EQ(state_.cursor_column, 80);
        ASSERT_TRUE(state_.pending_wrap);
    }

    ConsoleState state_;
};

TEST_F(PendingWrapTest, NewlineMovesOnceWithNoEmptyRow) {
    print_newline_on(state_);
    EXPECT_EQ(state_.cursor_row, 2);
    EXPECT_EQ(state_.cursor_column, 1);
    EXPECT_FALSE(state_.pending_wrap);

    print(state_, "next");
    EXPECT_EQ(state_.row_text(2), row_of(' ', 1, "next"));
}

TEST_F(PendingWrapTest, NextTextContinuesAtColumnOneOfTheNextRow) {
    // Short enough to fit after column 80 by the pre-check's count, which is
    // skipped while the wrap is pending.
    print(state_, "cd");
    EXPECT_EQ(state_.row_text(1), row_of('m'));
    EXPECT_EQ(state_.row_text(2), row_of(' ', 1, "cd"));
    EXPECT_EQ(state_.cursor_row, 2);
    EXPECT_EQ(state_.cursor_column, 3);
    EXPECT_FALSE(state_.pending_wrap);
}

TEST_F(PendingWrapTest, EmptyTextChangesNothing) {
    const ConsoleState before = state_;
    print(state_, "");
    EXPECT_EQ(state_, before);

    // Nor does it when the wrap is not pending, away from column 1.
    print_newline_on(state_);
    print(state_, "ab");
    const ConsoleState mid_row = state_;
    print(state_, "");
    EXPECT_EQ(state_, mid_row);
}

TEST(PrintWrapTest, PendingWrapOnRegionBottomScrollsWhenTheNextTextComes) {
    ConsoleState state;
    state.cursor_row = 24;
    print(state, std::string(80, 'w'));
    EXPECT_EQ(state.cursor_row, 24);
    EXPECT_TRUE(state.pending_wrap);
    // Nothing has scrolled yet.
    EXPECT_EQ(state.row_text(24), row_of('w'));

    print(state, "v");
    EXPECT_EQ(state.row_text(23), row_of('w'));
    EXPECT_EQ(state.row_text(24), row_of(' ', 1, "v"));
    EXPECT_EQ(state.row_text(25), row_of(' '));
}

}  // namespace
}  // namespace plyswap::console
