// "Print these bytes, expect these cells": the control bytes on a page whose
// rows each hold their own letter, so any row that moves or is cleared shows.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/page_fixture.h"
#include "console/text_page.h"

namespace plyswap::console {
namespace {

using testing::lettered_page;
using testing::row_letter;
using testing::row_of;

using RowChanges = std::vector<std::pair<int, std::string>>;

// Cases are brace-initialized in field order, so one that leaves out the last three fields expects
// no changed row, no waiting wrap and no bell.
struct ControlCase {
    const char* name;
    int top, bottom;  // print region
    int row, column;  // cursor before
    std::string text;
    int want_row, want_column;
    RowChanges changed = {};  // every row not listed keeps its letter
    bool want_pending_wrap = false;
    int want_bells = 0;
};

// The blanks are appended to the rows passed in more, so blank_rows(3, 20, {{25, ...}}) gives row
// 25 followed by rows 3 to 20, 19 entries in all.
RowChanges blank_rows(int first, int last, RowChanges more = {}) {
    for (int row = first; row <= last; ++row) {
        more.emplace_back(row, row_of(' '));
    }
    return more;
}

// Rows first..last after one scroll: each shows the letter of the row below,
// the last comes back blank.
RowChanges scrolled(int first, int last) {
    RowChanges rows;
    // Stops before last, because the row below it lies outside the region and must not be pulled
    // in. For scrolled(3, 20), row 3 expects the letter of row 4, row 19 that of row 20, and row
    // 20 ends blank.
    for (int row = first; row < last; ++row) {
        rows.emplace_back(row, row_of(row_letter(row + 1)));
    }
    rows.emplace_back(last, row_of(' '));
    return rows;
}

// Parentheses pick the count-and-character constructor; braces would make a string of two
// characters. It must stay above control_cases, which copies it while being initialized.
const std::string eight_blanks(8, ' ');

// Tab stops lie eight columns apart (1, 9, 17), and a tab writes blanks up to the next one: from
// column 3 it blanks 3 to 8 and stops at 9. From column 73 it fills 73 to 80, where the cursor
// stays with the wrap pending until another glyph comes. In "A\x07" "B" the literal is split
// because B is a hex digit and would otherwise join the escape. Bytes 28 to 31 expect no changed
// rows, as they only move the cursor.
const ControlCase control_cases[] = {
    {"7 rings and prints nothing", 1, 24, 5, 10, "\x07", 5, 10, {}, false, 1},
    {"7 between glyphs leaves no gap",
     1,
     24,
     5,
     10,
     "A\x07"
     "B",
     5,
     12,
     {{5, row_of('e', 10, "AB")}},
     false,
     1},
    {"9 at column 1", 1, 24, 5, 1, "\t", 5, 9, {{5, row_of('e', 1, eight_blanks)}}},
    {"9 at column 3", 1, 24, 5, 3, "\t", 5, 9, {{5, row_of('e', 3, "      ")}}},
    {"9 at column 8", 1, 24, 5, 8, "\t", 5, 9, {{5, row_of('e', 8, " ")}}},
    {"9 at column 9", 1, 24, 5, 9, "\t", 5, 17, {{5, row_of('e', 9, eight_blanks)}}},
    {"9 inside a text", 1, 24, 5, 1, "ab\tc", 5, 10, {{5, row_of('e', 1, "ab      c")}}},
    {"9 ending the text fills column 80 and the wrap waits",
     1,
     24,
     5,
     73,
     "\t",
     5,
     80,
     {{5, row_of('e', 73, eight_blanks)}},
     true},
    {"9 at column 80 ending the text",
     1,
     24,
     5,
     80,
     "\t",
     5,
     80,
     {{5, row_of('e', 80, " ")}},
     true},
    {"9 filling column 80 with more to come wraps at once",
     1,
     24,
     5,
     73,
     "\tZ",
     6,
     2,
     {{5, row_of('e', 73, eight_blanks)}, {6, row_of('f', 1, "Z")}}},
    {"10 moves to the next row", 1, 24, 5, 10, "\n", 6, 1},
    {"13 moves to the next row", 1, 24, 5, 10, "\r", 6, 1},
    {"13 on region bottom scrolls the region", 1, 24, 24, 10, "\r", 24, 1, scrolled(1, 24)},
    {"10 on the bottom of an inner region", 3, 20, 20, 10, "\n", 20, 1, scrolled(3, 20)},
    {"11 goes to the region top", 3, 20, 5, 10, "\x0B", 3, 1},
    {"12 clears the region and row 25", 3, 20, 5, 10, "\x0C", 3, 1,
     blank_rows(3, 20, {{25, row_of(' ')}})},
    {"12 with the whole region clears every row", 1, 24, 5, 10, "\x0C", 1, 1, blank_rows(1, 25)},
    {"28 moves right", 1, 24, 5, 10, "\x1C", 5, 11},
    {"28 at column 80 of a middle row", 1, 24, 5, 80, "\x1C", 6, 1},
    {"28 at column 80 of region bottom", 1, 24, 24, 80, "\x1C", 24, 80},
    {"28 at column 80 below the region", 1, 24, 25, 80, "\x1C", 25, 80},
    {"29 moves left", 1, 24, 5, 10, "\x1D", 5, 9},
    {"29 at column 1 of a middle row", 1, 24, 5, 1, "\x1D", 4, 80},
    {"29 at column 1 of region top", 3, 20, 3, 1, "\x1D", 3, 1},
    {"29 at column 1 of the page top", 1, 24, 1, 1, "\x1D", 1, 1},
    {"29 at column 1 below the region", 1, 24, 25, 1, "\x1D", 25, 1},
    {"30 moves up", 3, 20, 5, 10, "\x1E", 4, 10},
    {"30 reaches region top", 3, 20, 4, 10, "\x1E", 3, 10},
    {"30 on region top", 3, 20, 3, 10, "\x1E", 3, 10},
    {"30 below the region", 3, 20, 21, 10, "\x1E", 21, 10},
    {"31 moves down", 3, 20, 5, 10, "\x1F", 6, 10},
    {"31 reaches region bottom", 3, 20, 19, 10, "\x1F", 20, 10},
    {"31 on region bottom", 3, 20, 20, 10, "\x1F", 20, 10},
    {"31 above the region", 3, 20, 2, 10, "\x1F", 2, 10},
    {"other low bytes and 255 are glyphs",
     1,
     24,
     5,
     1,
     std::string{'\0', '\x08', '\x0E', '\x1A', '\x1B', '\x7F', '\xFF'},
     5,
     8,
     {{5, row_of('e', 1, std::string{'\0', '\x08', '\x0E', '\x1A', '\x1B', '\x7F', '\xFF'})}}},
};

TEST(ControlBytesTest, EachByteActsAsItsRowSays) {
    for (const ControlCase& c : control_cases) {
        SCOPED_TRACE(c.name);
        ConsoleState state = lettered_page();
        set_print_region_on(state, c.top, c.bottom);
        // The cursor is placed after the region is set, so the case starts where it says whatever
        // setting the region does to the cursor.
        state.cursor_row = static_cast<std::int16_t>(c.row);
        state.cursor_column = static_cast<std::int16_t>(c.column);
        int bells = 0;

        print_text_on(state, c.text, [&bells] { ++bells; });

        EXPECT_EQ(state.cursor_row, c.want_row);
        EXPECT_EQ(state.cursor_column, c.want_column);
        EXPECT_EQ(state.pending_wrap, c.want_pending_wrap);
        EXPECT_EQ(bells, c.want_bells);
        // Walks the whole page, not just the region, so a scroll or clear that spills over its
        // edges fails too.
        for (int row = 1; row <= page_rows; ++row) {
            std::string want = row_of(row_letter(row));
            // If a row were listed twice, the later entry would win, as the loop does not stop at
            // the first match.
            for (const auto& [changed_row, text] : c.changed) {
                if (changed_row == row) {
                    want = text;
                }
            }
            EXPECT_EQ(state.row_text(row), want) << "row " << row;
        }
    }
}

// The attribute byte holds the background in its high four bits and the foreground in the low
// four: 4 and 3 give 0x43.
TEST(ControlBytesTest, CellsWrittenByControlBytesTakeTheCurrentAttribute) {
    ConsoleState state = lettered_page();
    state.foreground = 3;
    state.background = 4;
    state.cursor_column = 5;
    print_text_on(state, "\t", {});
    EXPECT_EQ(state.attribute_at(1, 5), 0x43);
    EXPECT_EQ(state.attribute_at(1, 8), 0x43);
    // The tab from column 5 blanks columns 5 to 8 and stops at 9, so this cell must still have the
    // page's attribute, 7.
    EXPECT_EQ(state.attribute_at(1, 9), 7);

    print_text_on(state, "\x0C", {});
    // The last cell of row 24 and the first of row 25 show that the clear reaches the region's end
    // and the row below it, both in the current attribute.
    EXPECT_EQ(state.attribute_at(24, 80), 0x43);
    EXPECT_EQ(state.attribute_at(25, 1), 0x43);
}

}  // namespace
}  // namespace plyswap::console
