// The console's font: the 256 glyphs of the VGA 8x16 code page 437 shapes,
// one byte per pixel (0 = background, 255 = foreground). Glyph n begins at
// byte n * 128, its row r (0 at the top) at n * 128 + r * 8, its pixel x (0 at
// the left) at n * 128 + r * 8 + x.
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
