// print_text_on: the wrap pre-check, glyphs with the column-80 rule, the tab
// and the control bytes that move the cursor or clear the page.
#include <cstdint>

#include "console/page_edits.h"
#include "console/text_page.h"

namespace plyswap::console {
namespace {

constexpr std::uint8_t blank = 32;
constexpr int tab_width = 8;

// A text that would run past column 80 starts on the next row instead,
// unless it already starts a row or a wrap is pending anyway. Every byte
// counts, control bytes included.
void wrap_pre_check(ConsoleState& state, std::size_t length) {
    if (state.pending_wrap || state.cursor_column == 1) {
        return;
    }
    if (static_cast<std::size_t>(state.cursor_column) - 1 + length > page_columns) {
        line_advance(state);
    }
}

// Stores one byte at the cursor and moves right. Filling column 80 with the
// text's last byte puts the move to the next row off, so that a newline or
// the next text makes it once.
void print_glyph(ConsoleState& state, std::uint8_t character, bool last_of_text) {
    put_cell(state, state.cursor_row, state.cursor_column, character);
    ++state.cursor_column;
    if (state.cursor_column <= page_columns) {
        return;
    }
    if (last_of_text) {
        state.cursor_column = page_columns;
        state.pending_wrap = true;
    } else {
        line_advance(state);
    }
}

// Blanks up to and including the next column that is a multiple of 8. Only
// the blank in column 80 can reach column 81 and it always ends the tab, so
// the tab's blanks count as the text's last byte when the tab is.
void print_tab(ConsoleState& state, bool last_of_text) {
    int printed_at = 0;
    do {
        printed_at = state.cursor_column;
        print_glyph(state, blank, last_of_text);
    } while (printed_at % tab_width != 0);
}

void clear_region(ConsoleState& state) {
    for (int row = state.region_top; row <= state.region_bottom; ++row) {
        blank_row(state, row);
    }
    // The bottom row is cleared too, even while it lies outside the region.
    blank_row(state, page_rows);
    state.cursor_column = 1;
    state.cursor_row = state.region_top;
}

// From column 80 to the next row, but never past the region bottom.
void cursor_right(ConsoleState& state) {
    if (state.cursor_column < page_columns) {
        ++state.cursor_column;
    } else if (state.cursor_row < state.region_bottom) {
        state.cursor_column = 1;
        ++state.cursor_row;
    }
}

// From column 1 to the previous row, but not from the region top or from
// below the region, and never off the page.
void cursor_left(ConsoleState& state) {
    const int row = state.cursor_row;
    if (state.cursor_column > 1) {
        --state.cursor_column;
    } else if (row > 1 && row != state.region_top && row <= state.region_bottom) {
        state.cursor_column = page_columns;
        --state.cursor_row;
    }
}

void cursor_up(ConsoleState& state) {
    if (state.region_top < state.cursor_row && state.cursor_row <= state.region_bottom) {
        --state.cursor_row;
    }
}

void cursor_down(ConsoleState& state) {
    if (state.region_top <= state.cursor_row && state.cursor_row < state.region_bottom) {
        ++state.cursor_row;
    }
}

// Acts on a control byte; false for bytes that are printed as glyphs.
bool act_on_control(ConsoleState& state, std::uint8_t byte, bool last_of_text,
                    const BellHandler& bell) {
    switch (byte) {
        case 7:
            if (bell) {
                bell();
            }
            return true;
        case 9:
            print_tab(state, last_of_text);
            return true;
        case 10:
        case 13:
            line_advance(state);
            return true;
        case 11:
            state.cursor_column = 1;
            state.cursor_row = state.region_top;
            return true;
        case 12:
            clear_region(state);
            return true;
        case 28:
            cursor_right(state);
            return true;
        case 29:
            cursor_left(state);
            return true;
        case 30:
            cursor_up(state);
            return true;
        case 31:
            cursor_down(state);
            return true;
        default:
            return false;
    }
}

}  // namespace

void print_text_on(ConsoleState& state, std::string_view text, const BellHandler& bell) {
    wrap_pre_check(state, text.size());
    if (text.empty()) {
        return;
    }
    if (state.pending_wrap) {
        state.pending_wrap = false;
        line_advance(state);
    }
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<std::uint8_t>(text[at]);
        const bool last_of_text = at + 1 == text.size();
        if (!act_on_control(state, byte, last_of_text, bell)) {
            print_glyph(state, byte, last_of_text);
        }
    }
}

}  // namespace plyswap::console
