// Cell edits shared by the printing rules of text_page.cpp and
// print_text.cpp. Rows and columns count from 1.
#pragma once

#include <cstdint>

#include "console/text_page.h"

namespace plyswap::console {

// Stores a character byte with the current attribute.
void put_cell(ConsoleState& state, int row, int column, std::uint8_t character);
// Fills a row with blanks in the current attribute.
void blank_row(ConsoleState& state, int row);
// Column 1 of the next row; past the region bottom the region scrolls up by
// one and its bottom row comes back blank.
void line_advance(ConsoleState& state);

}  // namespace plyswap::console
