// The renderer on its own: page cells to pixels, the blinking cursor and the
// incremental pictures.
#include "console/renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace plyswap::console {
namespace {

using Rgb = std::array<int, 3>;
constexpr Rgb black{0, 0, 0};
constexpr Rgb grey{170, 170, 170};

Rgb colour_at(const platform::Picture& picture, int x, int y) {
    const std::uint8_t* pixel = picture.pixel(x, y);
    return {pixel[0], pixel[1], pixel[2]};
}

void put_cell(ConsoleState& page, int row, int column, std::uint8_t character,
              std::uint8_t attribute) {
    const std::size_t at = (std::size_t(row - 1) * page_columns + std::size_t(column - 1)) * 2;
    page.page[at] = character;
    page.page[at + 1] = attribute;
}

// Every pixel of a cell as the glyph gives it in these colours; a lit cursor
// row counts as a glyph row fully set.
void expect_cell(const platform::Picture& picture, int row, int column, std::uint8_t character,
                 Rgb foreground, Rgb background, bool cursor = false) {
    const std::uint8_t* glyph = &glyph_table()[std::size_t(character) * glyph_bytes];
    for (int y = 0; y < glyph_height; ++y) {
        for (int x = 0; x < glyph_width; ++x) {
            const bool lit = (cursor && y == 14) || glyph[y * glyph_width + x] != 0;
            const Rgb got = colour_at(picture, (column - 1) * 8 + x, (row - 1) * 16 + y);
            ASSERT_EQ(got, lit ? foreground : background)
                << "row " << row << " column " << column << " pixel " << x << "," << y;
        }
    }
}

// Runs passes until the next one is the first of the blink's on phase.
void run_to_blink_on(Renderer& renderer, const ConsoleState& page) {
    while (!Renderer::blink_on(renderer.render_counter())) {
        renderer.render_pass(page);
    }
}

TEST(RendererTest, CellsBecomeGlyphsInTheirAttributeColours) {
    ConsoleState page;
    put_cell(page, 1, 1, 'A', 0x07);
    put_cell(page, 2, 3, 0xDB, 0x07);    // full block
    put_cell(page, 25, 80, 0x03, 0x70);  // heart, black on grey
    put_cell(page, 10, 40, 'g', 0x1E);   // yellow on blue: any attribute
    Renderer renderer(glyph_table());
    ASSERT_TRUE(renderer.render_pass(page));
    const platform::Picture& picture = renderer.picture();
    expect_cell(picture, 1, 1, 'A', grey, black);
    expect_cell(picture, 2, 3, 0xDB, grey, black);
    expect_cell(picture, 25, 80, 0x03, black, grey);
    expect_cell(picture, 10, 40, 'g', {255, 255, 85}, {0, 0, 170});
    expect_cell(picture, 1, 2, ' ', grey, black);
    EXPECT_EQ(renderer.cells_drawn(), page_columns * page_rows);
}

TEST(RendererTest, CursorBlinksOnRow14OnlyWhileShown) {
    ConsoleState page;
    put_cell(page, 5, 7, 'x', 0x1E);
    page.cursor_row = 5;
    page.cursor_column = 7;
    page.cursor_shown = true;
    Renderer renderer(glyph_table());
    // Off for the first 8 passes: one picture, then nothing new.
    EXPECT_TRUE(renderer.render_pass(page));
    for (int pass = 1; pass < 8; ++pass) {
        EXPECT_FALSE(renderer.render_pass(page)) << pass;
    }
    expect_cell(renderer.picture(), 5, 7, 'x', {255, 255, 85}, {0, 0, 170});
    // On for the next 8, in the cell's foreground colour.
    EXPECT_TRUE(renderer.render_pass(page));
    expect_cell(renderer.picture(), 5, 7, 'x', {255, 255, 85}, {0, 0, 170}, true);
    for (int pass = 9; pass < 16; ++pass) {
        EXPECT_FALSE(renderer.render_pass(page)) << pass;
    }
    // Off again at pass 16.
    EXPECT_TRUE(renderer.render_pass(page));
    expect_cell(renderer.picture(), 5, 7, 'x', {255, 255, 85}, {0, 0, 170});

    // A hidden cursor is never drawn, and hiding it alone makes no picture.
    run_to_blink_on(renderer, page);
    page.cursor_shown = false;
    ASSERT_TRUE(renderer.render_pass(page));  // the blink phase changed
    expect_cell(renderer.picture(), 5, 7, 'x', {255, 255, 85}, {0, 0, 170});
    page.cursor_shown = true;
    EXPECT_FALSE(renderer.render_pass(page));  // shown again, but nothing else changed
    expect_cell(renderer.picture(), 5, 7, 'x', {255, 255, 85}, {0, 0, 170});
}

TEST(RendererTest, PendingWrapCursorStandsInColumn80) {
    ConsoleState page;
    print_text_on(page, std::string(80, '#'), {});
    ASSERT_TRUE(page.pending_wrap);
    page.cursor_shown = true;
    Renderer renderer(glyph_table());
    run_to_blink_on(renderer, page);
    renderer.render_pass(page);
    expect_cell(renderer.picture(), 1, 80, '#', grey, black, true);
    expect_cell(renderer.picture(), 2, 1, ' ', grey, black);
}

TEST(RendererTest, NewPictureRedrawsOnlyChangedAndCursorCells) {
    ConsoleState page;
    print_text_on(page, "Name of the input file", {});
    page.cursor_shown = true;
    Renderer renderer(glyph_table());
    renderer.render_pass(page);

    struct Case {
        const char* name;
        void (*change)(ConsoleState&);
        int cells;
    };
    const Case cases[] = {
        {"nothing", [](ConsoleState&) {}, 0},
        {"one cell", [](ConsoleState& p) { put_cell(p, 3, 3, 'Q', 0x07); }, 2},
        {"two cells, cursor moved",
         [](ConsoleState& p) {
             put_cell(p, 1, 23, '?', 0x07);
             put_cell(p, 1, 24, ' ', 0x07);  // unchanged: already a blank
             p.cursor_column = 25;
         },
         2},
        {"cursor moved only", [](ConsoleState& p) { p.cursor_column = 1, p.cursor_row = 9; }, 2},
        {"attribute only", [](ConsoleState& p) { put_cell(p, 1, 1, 'N', 0x70); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change(page);
        EXPECT_EQ(renderer.render_pass(page), c.cells > 0);
        if (c.cells > 0) {
            EXPECT_EQ(renderer.cells_drawn(), c.cells);
        }
        // Whatever was drawn again, the picture is that of the whole page.
        Renderer fresh(glyph_table());
        while (fresh.render_counter() < renderer.render_counter()) {
            fresh.render_pass(page);
        }
        EXPECT_TRUE(fresh.picture().rgba == renderer.picture().rgba);
    }
}

}  // namespace
}  // namespace plyswap::console
