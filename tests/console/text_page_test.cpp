/*
 * Checks the text page as plain state: how cells are stored, how colours become an attribute byte,
 * and how printing and newlines move the cursor and scroll the print region. Tests set the cursor,
 * colours or region directly, call one of the printing functions and read the page back. Scrolling
 * tests start from lettered_page, where each row holds its own letter, so a row that moved shows
 * where it came from.
 */
#include "console/text_page.h"

#include <gtest/gtest.h>

#include "console/page_fixture.h"

namespace plyswap::console {
namespace {

using testing::lettered_page;
using testing::row_letter;
using testing::row_of;

TEST(TextPageTest, StartsBlankWithAttributeSevenAndTheCursorTopLeft) {
    const ConsoleState state;
    EXPECT_EQ(state.width, 80);
    EXPECT_EQ(state.height, 25);
    EXPECT_EQ(state.region_top, 1);
    // The starting region ends at row 24, so row 25 stays out of ordinary scrolling.
    EXPECT_EQ(state.region_bottom, 24);
    EXPECT_EQ(state.cursor_column, 1);
    EXPECT_EQ(state.cursor_row, 1);
    EXPECT_FALSE(state.cursor_shown);
    EXPECT_FALSE(state.pending_wrap);
    EXPECT_EQ(state.attribute(), 7);
    // Character byte first, then the attribute, cell after cell.
    for (std::size_t at = 0; at < page_bytes; at += 2) {
        ASSERT_EQ(state.page[at], 32) << "byte " << at;
        ASSERT_EQ(state.page[at + 1], 7) << "byte " << at;
    }
}

TEST(TextPageTest, AttributeTakesThreeBackgroundBitsAndFourForegroundBits) {
    struct Case {
        std::uint32_t foreground, background;
        std::uint8_t attribute;
    };
    // The foreground keeps its low four bits and the background its low three, shifted up by four.
    // 0x1F and 0x0F therefore give 15 and 7, or 0x7F, while 16 and 8 lose their only set bit and
    // give 0.
    for (const Case& c : {Case{7, 0, 0x07}, Case{15, 7, 0x7F}, Case{2, 1, 0x12},
                          Case{0x1F, 0x0F, 0x7F}, Case{16, 8, 0x00}}) {
        SCOPED_TRACE(::testing::Message() << "fg " << c.foreground << " bg " << c.background);
        ConsoleState state;
        state.foreground = c.foreground;
        state.background = c.background;
        EXPECT_EQ(state.attribute(), c.attribute);
    }
}

TEST(TextPageTest, PrintedCellsAreStoredRowByRowCharacterFirst) {
    ConsoleState state;
    state.foreground = 2;
    state.background = 1;
    state.cursor_row = 3;
    state.cursor_column = 79;
    print_text_on(state, "xy", {});
    // Row 3, column 79 is cell 2 * 80 + 78 = 238, so its character is byte 476 and its attribute
    // byte 477.
    EXPECT_EQ(state.page[(2 * 80 + 78) * 2], 'x');
    EXPECT_EQ(state.page[(2 * 80 + 78) * 2 + 1], 0x12);
    EXPECT_EQ(state.page[(2 * 80 + 79) * 2], 'y');
    EXPECT_EQ(state.character_at(3, 80), 'y');
    EXPECT_EQ(state.attribute_at(3, 80), 0x12);
    EXPECT_EQ(state.attribute_at(3, 78), 7);
    EXPECT_EQ(state.row_text(3), row_of(' ', 79, "xy"));
}

TEST(TextPageTest, NewlineOnRegionBottomScrollsTheRegionAndLeavesRowTwentyFiveAlone) {
    ConsoleState state = lettered_page();
    state.cursor_row = 24;
    state.cursor_column = 17;
    state.pending_wrap = true;
    state.foreground = 2;
    state.background = 1;

    print_newline_on(state);

    // A shift of exactly one row also shows that the pending wrap is dropped: had it been carried
    // out as well, the rows would have moved by two.
    for (int row = 1; row <= 23; ++row) {
        EXPECT_EQ(state.row_text(row), row_of(row_letter(row + 1))) << "row " << row;
        EXPECT_EQ(state.attribute_at(row, 1), 7) << "row " << row;
    }
    EXPECT_EQ(state.row_text(24), row_of(' '));
    // The new bottom row is blanked in the current attribute.
    EXPECT_EQ(state.attribute_at(24, 1), 0x12);
    EXPECT_EQ(state.attribute_at(24, 80), 0x12);
    EXPECT_EQ(state.row_text(25), row_of('y'));
    EXPECT_EQ(state.cursor_row, 24);
    EXPECT_EQ(state.cursor_column, 1);
    EXPECT_FALSE(state.pending_wrap);
}

TEST(TextPageTest, NewlineAboveRegionBottomOnlyMovesTheCursor) {
    ConsoleState state = lettered_page();
    const ConsoleState before = state;
    state.cursor_row = 23;
    state.cursor_column = 40;

    print_newline_on(state);

    EXPECT_EQ(state.page, before.page);
    EXPECT_EQ(state.cursor_row, 24);
    EXPECT_EQ(state.cursor_column, 1);
}

TEST(TextPageTest, ScrollingStaysInsideAnInnerRegion) {
    ConsoleState state = lettered_page();
    set_print_region_on(state, 5, 10);
    // Set after the region, because set_print_region_on moves the cursor itself.
    state.cursor_row = 10;

    print_newline_on(state);

    for (int row = 1; row <= 25; ++row) {
        SCOPED_TRACE(row);
        if (row < 5 || row > 10) {
            EXPECT_EQ(state.row_text(row), row_of(row_letter(row)));
        } else if (row < 10) {
            EXPECT_EQ(state.row_text(row), row_of(row_letter(row + 1)));
        } else {
            EXPECT_EQ(state.row_text(row), row_of(' '));
        }
    }
    EXPECT_EQ(state.cursor_row, 10);
}

TEST(TextPageTest, OneRowRegionAtTheBottomClearsRowTwentyFiveOnNewline) {
    ConsoleState state = lettered_page();
    state.cursor_row = 7;
    state.cursor_column = 30;
    state.pending_wrap = true;

    set_print_region_on(state, 25, 25);
    EXPECT_EQ(state.region_top, 25);
    EXPECT_EQ(state.region_bottom, 25);
    EXPECT_EQ(state.cursor_row, 25);
    EXPECT_EQ(state.cursor_column, 1);
    EXPECT_FALSE(state.pending_wrap);

    // A region of one row has no row below to pull up, so the newline only blanks it and the
    // cursor stays.
    print_newline_on(state);
    EXPECT_EQ(state.row_text(25), row_of(' '));
    EXPECT_EQ(state.cursor_row, 25);
    EXPECT_EQ(state.cursor_column, 1);
    for (int row = 1; row <= 24; ++row) {
        EXPECT_EQ(state.row_text(row), row_of(row_letter(row))) << "row " << row;
    }

    // The text has 25 characters and fits in the row, so no wrap scrolls it away.
    print_text_on(state, "Press any key to continue", {});
    EXPECT_EQ(state.row_text(25), row_of(' ', 1, "Press any key to continue"));
    EXPECT_EQ(state.row_text(24), row_of('x'));
}

}  // namespace
}  // namespace plyswap::console
