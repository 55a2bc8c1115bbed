/*
 * Turns the character and attribute bytes of a text page into pixels. render_pass compares the
 * page with the copy kept from the last picture and hands the cells to redraw to draw_cell, which
 * paints them into the one picture held between passes. That copy must match what the picture
 * shows, or stale cells would stay in it.
 */
#include "console/renderer.h"

#include <algorithm>
#include <array>

namespace plyswap::console {

namespace {

constexpr int cursor_pixel_row = 14;  // the 15th of the cell's 16 pixel rows

struct Colour {
    std::uint8_t red, green, blue;
};

// The sixteen text colours; the console uses 0 (black) and 7 (light grey).
constexpr std::array<Colour, 16> palette{{
    {0, 0, 0},
    {0, 0, 170},
    {0, 170, 0},
    {0, 170, 170},
    {170, 0, 0},
    {170, 0, 170},
    {170, 85, 0},
    {170, 170, 170},
    {85, 85, 85},
    {85, 85, 255},
    {85, 255, 85},
    {85, 255, 255},
    {255, 85, 85},
    {255, 85, 255},
    {255, 255, 85},
    {255, 255, 255},
}};

void put(std::uint8_t* pixel, Colour colour) {
    pixel[0] = colour.red;
    pixel[1] = colour.green;
    pixel[2] = colour.blue;
    pixel[3] = 255;
}

// Offset of the character byte; the attribute follows it. Row 2, column 1 gives 160, and row 25,
// column 80 gives 3998, the last cell.
std::size_t cell_offset(int row, int column) {
    return (std::size_t(row - 1) * page_columns + std::size_t(column - 1)) * 2;
}

}  // namespace

bool Renderer::render_pass(const ConsoleState& page) {
    const bool blink = blink_on(counter_);
    ++counter_;
    const Cell cursor{page.cursor_row, page.cursor_column};
    const bool first = !last_.has_value();
    // Without a last picture the cursor counts as unmoved, and last_ is not read.
    const Cell last_cursor = first ? cursor : Cell{last_->cursor_row, last_->cursor_column};
    if (!first && page.page == last_->page && cursor == last_cursor && blink == last_blink_) {
        return false;
    }
    const bool cursor_drawn = page.cursor_shown && blink;
    cells_drawn_ = 0;
    for (int row = 1; row <= page_rows; ++row) {
        for (int column = 1; column <= page_columns; ++column) {
            const Cell cell{row, column};
            const std::size_t at = cell_offset(row, column);
            const bool changed = first || page.page[at] != last_->page[at] ||
                                 page.page[at + 1] != last_->page[at + 1];
            // The old cursor cell has to lose its line and the present one follows the blink, even
            // where their bytes are unchanged.
            if (changed || cell == cursor || cell == last_cursor) {
                draw_cell(page, cell, cursor_drawn && cell == cursor);
                ++cells_drawn_;
            }
        }
    }
    last_ = page;
    last_blink_ = blink;
    return true;
}

void Renderer::draw_cell(const ConsoleState& page, Cell cell, bool with_cursor) {
    const std::size_t at = cell_offset(cell.row, cell.column);
    const std::uint8_t character = page.page[at];
    const std::uint8_t attribute = page.page[at + 1];
    // Attribute 0x1F picks entry 15, white, on entry 1, blue. The background has three bits, so it
    // reaches only the first eight entries; bit 7 has no effect.
    const Colour foreground = palette[attribute & 0x0F];
    const Colour background = palette[(attribute >> 4) & 0x07];
    const std::uint8_t* glyph = &glyphs_[std::size_t(character) * glyph_bytes];
    const int left = (cell.column - 1) * glyph_width;
    const int top = (cell.row - 1) * glyph_height;
    for (int y = 0; y < glyph_height; ++y) {
        const bool cursor_row = with_cursor && y == cursor_pixel_row;
        std::uint8_t* pixel = picture_.pixel(left, top + y);
        for (int x = 0; x < glyph_width; ++x, pixel += platform::Picture::pixel_bytes) {
            const bool lit = cursor_row || glyph[y * glyph_width + x] != 0;
            put(pixel, lit ? foreground : background);
        }
    }
}

}  // namespace plyswap::console
