// Renders the text page into the console picture, one render pass at a time,
// on the display thread. A pass draws nothing unless the cells, where the
// cursor stands or its blink phase differ from what the last picture shows;
// then it starts from that picture and redraws only the cells that differ
// and the cells the cursor left and reached.
#pragma once

#include <cstdint>
#include <optional>

#include "console/glyph_table.h"
#include "console/text_page.h"
#include "platform/picture.h"

namespace plyswap::console {

class Renderer {
public:
    explicit Renderer(const GlyphTable& glyphs) : glyphs_(glyphs) {}

    // One render pass over a copy of the page; true when it made a new
    // picture. The render counter grows by one either way.
    bool render_pass(const ConsoleState& page);

    const platform::Picture& picture() const { return picture_; }
    unsigned long render_counter() const { return counter_; }
    // The blink phase of a render pass with this counter: on while bit 3 is
    // set, so off for 8 passes, on for the next 8.
    static bool blink_on(unsigned long counter) { return (counter & 8) != 0; }
    // How many cells the last new picture drew again.
    int cells_drawn() const { return cells_drawn_; }

private:
    struct Cell {
        int row = 1;
        int column = 1;
        bool operator==(const Cell&) const = default;
    };

    void draw_cell(const ConsoleState& page, Cell cell, bool with_cursor);

    const GlyphTable& glyphs_;
    platform::Picture picture_;
    std::optional<ConsoleState> last_;  // the page and cursor of the last picture
    bool last_blink_ = false;
    unsigned long counter_ = 0;
    int cells_drawn_ = 0;
};

}  // namespace plyswap::console
