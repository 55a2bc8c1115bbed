// The console font as row masks, generated into glyph_rows.cpp by
// scripts/make_glyph_table.py. Only glyph_table.cpp reads it; everything else
// uses the pixel table of glyph_table.h.
#pragma once

#include <array>
#include <cstdint>

#include "console/glyph_table.h"

namespace plyswap::console {

// Row r of glyph n (0 at the top) is glyph_rows[n][r]; bit 7 is pixel 0, the
// leftmost.
using GlyphRows = std::array<std::array<std::uint8_t, glyph_height>, glyph_count>;

extern const GlyphRows glyph_rows;

}  // namespace plyswap::console
