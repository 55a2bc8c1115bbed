/*
 * Reads and writes the cells of a console record and carries out its line moves and scrolling. New
 * cells take the record's current attribute through put_cell, which blank_row and, by way of it,
 * line_advance build on. Nothing here checks rows or columns, so callers must keep them on the
 * page.
 */
#include "console/text_page.h"

#include <cstring>

#include "console/page_edits.h"

namespace plyswap::console {
namespace {

constexpr std::uint8_t blank = 32;
constexpr std::uint8_t initial_attribute = 7;
constexpr std::size_t row_bytes = page_columns * 2;

std::size_t cell_offset(int row, int column) {
    return static_cast<std::size_t>((row - 1) * page_columns + (column - 1)) * 2;
}

}  // namespace

// Background 1 and foreground 14 give 0x1E. The masks keep larger colour numbers out of each
// other's bits.
std::uint8_t ConsoleState::attribute() const {
    return static_cast<std::uint8_t>((background & 7) << 4 | (foreground & 15));
}

std::uint8_t ConsoleState::character_at(int row, int column) const {
    return page[cell_offset(row, column)];
}

std::uint8_t ConsoleState::attribute_at(int row, int column) const {
    return page[cell_offset(row, column) + 1];
}

std::string ConsoleState::row_text(int row) const {
    std::string text(page_columns, '\0');
    for (int column = 1; column <= page_columns; ++column) {
        text[column - 1] = static_cast<char>(character_at(row, column));
    }
    return text;
}

std::array<std::uint8_t, page_bytes> ConsoleState::blank_page() {
    std::array<std::uint8_t, page_bytes> page{};
    for (std::size_t at = 0; at < page_bytes; at += 2) {
        page[at] = blank;
        page[at + 1] = initial_attribute;
    }
    return page;
}

void put_cell(ConsoleState& state, int row, int column, std::uint8_t character) {
    const std::size_t at = cell_offset(row, column);
    state.page[at] = character;
    state.page[at + 1] = state.attribute();
}

void blank_row(ConsoleState& state, int row) {
    for (int column = 1; column <= page_columns; ++column) {
        put_cell(state, row, column, blank);
    }
}

// A cursor already below the region also lands on its bottom row: from row 25 with region 1 to 24,
// the region scrolls and the cursor goes to row 24.
void line_advance(ConsoleState& state) {
    state.cursor_column = 1;
    ++state.cursor_row;
    if (state.cursor_row <= state.region_bottom) {
        return;
    }
    // Only the rows of the region move; the rows around it stay put.
    const int top = state.region_top;
    const int bottom = state.region_bottom;
    // A one-row region has nothing to move; for row 25 alone, top + 1 would lie off the page.
    if (bottom > top) {
        std::memmove(&state.page[cell_offset(top, 1)], &state.page[cell_offset(top + 1, 1)],
                     static_cast<std::size_t>(bottom - top) * row_bytes);
    }
    blank_row(state, bottom);
    state.cursor_row = static_cast<std::int16_t>(bottom);
}

void print_newline_on(ConsoleState& state) {
    // The pending wrap and this newline are one move; left set, it would make the next text
    // advance again.
    state.pending_wrap = false;
    line_advance(state);
}

void set_print_region_on(ConsoleState& state, int top, int bottom) {
    state.region_top = static_cast<std::int16_t>(top);
    state.region_bottom = static_cast<std::int16_t>(bottom);
    state.cursor_column = 1;
    state.cursor_row = static_cast<std::int16_t>(top);
    // A wrap left pending would push the next text off the top row just chosen.
    state.pending_wrap = false;
}

}  // namespace plyswap::console
