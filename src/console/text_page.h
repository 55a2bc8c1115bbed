// The text page and console state: 25 rows of 80 cells (a character byte and
// an attribute byte each) with the cursor, the print region and the
// pending-wrap state, and the printing rules that act on one such record.
// Rows and columns count from 1.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace plyswap::console {

inline constexpr int page_columns = 80;
inline constexpr int page_rows = 25;
inline constexpr std::size_t page_bytes = page_columns * page_rows * 2;

struct ConsoleState {
    std::uint16_t width = page_columns;
    std::uint16_t height = page_rows;
    std::uint32_t foreground = 7;
    std::uint32_t background = 0;
    std::int16_t region_top = 1;
    std::int16_t region_bottom = 24;  // row 25 lies outside until the program end
    std::int16_t cursor_column = 1;
    std::int16_t cursor_row = 1;
    bool cursor_shown = false;
    std::array<std::uint8_t, page_bytes> page = blank_page();
    bool pending_wrap = false;

    // Attribute of new cells: background in bits 4-6, foreground in bits 0-3.
    std::uint8_t attribute() const;
    std::uint8_t character_at(int row, int column) const;
    std::uint8_t attribute_at(int row, int column) const;
    // The 80 character bytes of a row.
    std::string row_text(int row) const;

    bool operator==(const ConsoleState&) const = default;

    static std::array<std::uint8_t, page_bytes> blank_page();
};

// Called for the bell byte (7): the printing pauses there for 250 ms.
using BellHandler = std::function<void()>;

// Prints a text at the cursor: the wrap pre-check, then every byte, control
// bytes acting and others stored as glyphs.
void print_text_on(ConsoleState& state, std::string_view text, const BellHandler& bell);
// Ends the row: clears the pending wrap and advances one line.
void print_newline_on(ConsoleState& state);
// Sets the print region (1 <= top <= bottom <= 25) and puts the cursor at
// column 1 of its top row.
void set_print_region_on(ConsoleState& state, int top, int bottom);

}  // namespace plyswap::console
