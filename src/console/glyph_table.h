// The console's font: the 256 glyphs of the VGA 8x16 code page 437 shapes.
// Each glyph takes 128 bytes, 16 rows of 8 pixels from the top left, and
// each pixel is one byte: 255 where the glyph is drawn, 0 elsewhere.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace plyswap::console {

inline constexpr int glyph_width = 8;
inline constexpr int glyph_height = 16;
inline constexpr std::size_t glyph_bytes = glyph_width * glyph_height;
inline constexpr std::size_t glyph_count = 256;

using GlyphTable = std::array<std::uint8_t, glyph_count * glyph_bytes>;

// The table, built into the program.
const GlyphTable& glyph_table();

}  // namespace plyswap::console
