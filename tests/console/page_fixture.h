// Helpers for page tests: a page whose rows can be told apart, and rows
// described as a fill byte with a piece of text laid over it.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "console/text_page.h"

namespace plyswap::testing {

// Row r holds the letter 'a' + r - 1 in every cell: a to y.
inline char row_letter(int row) {
    return static_cast<char>('a' + row - 1);
}

inline console::ConsoleState lettered_page() {
    console::ConsoleState state;
    for (int row = 1; row <= console::page_rows; ++row) {
        for (int column = 1; column <= console::page_columns; ++column) {
            state.page[((row - 1) * console::page_columns + column - 1) * 2] =
                static_cast<std::uint8_t>(row_letter(row));
        }
    }
    return state;
}

// 80 bytes of `fill` with `text` laid over them from `column` on.
inline std::string row_of(char fill, int column = 1, std::string_view text = {}) {
    std::string row(console::page_columns, fill);
    row.replace(column - 1, text.size(), text);
    return row;
}

}  // namespace plyswap::testing

namespace plyswap::console {

// Failure messages show the cursor fields and the rows that are not blank
// instead of 4,024 raw bytes.
inline void PrintTo(const ConsoleState& state, std::ostream* out) {
    *out << "{cursor " << state.cursor_row << "," << state.cursor_column
         << (state.pending_wrap ? " wrap pending" : "") << ", region " << state.region_top << ".."
         << state.region_bottom << (state.cursor_shown ? ", cursor shown" : "") << ", fg "
         << state.foreground << " bg " << state.background;
    for (int row = 1; row <= page_rows; ++row) {
        const std::string text = state.row_text(row);
        if (text != std::string(page_columns, ' ')) {
            *out << "\n  row " << row << ": \"" << text << "\"";
        }
    }
    *out << "}";
}

}  // namespace plyswap::console
