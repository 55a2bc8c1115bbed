#include "console/glyph_table.h"

#include "console/glyph_rows.h"

namespace plyswap::console {

const GlyphTable& glyph_table() {
    // Expanded on first use. A function-local static is initialized exactly
    // once even when several threads ask at the same time; glyph_rows is
    // constant-initialized, so it is ready whenever this first runs.
    static const GlyphTable table = [] {
        GlyphTable pixels{};
        for (std::size_t glyph = 0; glyph < glyph_count; ++glyph) {
            for (int y = 0; y < glyph_height; ++y) {
                const unsigned row = glyph_rows[glyph][y];
                for (int x = 0; x < glyph_width; ++x) {
                    const bool lit = (row & (0x80u >> x)) != 0;
                    pixels[glyph * glyph_bytes + y * glyph_width + x] = lit ? 255 : 0;
                }
            }
        }
        return pixels;
    }();
    return table;
}

}  // namespace plyswap::console
