/*
 * Compares the glyph table with console fonts installed on the system, and checks two properties
 * of the table by itself. A font file goes through gunzip, is told apart by its first bytes, and
 * is parsed by read_psf1 or read_psf2 into a Font that maps code points to bitmaps. Errors are not
 * thrown but left in the Font, so a test has to look at its error before using the glyphs. Both
 * sides are then drawn as text and compared as strings. The two tests on the table alone open no
 * font file.
 */
#include "console/glyph_table.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace plyswap::console {
namespace {

// The built-in table is checked against the font files it was generated from,
// read here with a reader of its own rather than the generator's.

const std::string font_dir = "/usr/share/consolefonts/";

// An 8-pixel-wide console font: one byte per row, bit 7 leftmost, and the
// glyph each single code point maps to (multi-code-point sequences left out).
struct Font {
    std::string error;  // why the font could not be read; empty when it was
    std::size_t height = 0;
    // Glyphs are packed without gaps, height bytes each, so glyph 3 of a 16-row font takes bytes
    // 48 to 63.
    std::vector<std::uint8_t> bitmaps;
    std::map<char32_t, std::size_t> glyph_of;

    // Returns a copy of the glyph's rows, top first, or nullopt if no single code point entry
    // names the character. Both readers store only glyph numbers below the count they copied
    // bitmaps for, which keeps the range inside bitmaps.
    std::optional<std::vector<std::uint8_t>> rows(char32_t code_point) const {
        const auto found = glyph_of.find(code_point);
        if (found == glyph_of.end()) {
            return std::nullopt;
        }
        const auto first = bitmaps.begin() + static_cast<std::ptrdiff_t>(found->second * height);
        return std::vector<std::uint8_t>(first, first + static_cast<std::ptrdiff_t>(height));
    }
};

// The caller must make sure four bytes exist from at on. The top byte is widened to unsigned
// before the shift, since a value of 0x80 or more shifted by 24 would not fit a signed int.
std::uint32_t le32(const std::vector<std::uint8_t>& data, std::size_t at) {
    return data[at] | data[at + 1] << 8 | data[at + 2] << 16 |
           static_cast<std::uint32_t>(data[at + 3]) << 24;
}

// Decompressed through the gzip program, so the tests need no zlib.
std::optional<std::vector<std::uint8_t>> gunzip(const std::string& path) {
    // With -dc gzip writes to the pipe and leaves the font file as it is.
    FILE* pipe = popen(("gzip -dc '" + path + "'").c_str(), "r");
    if (pipe == nullptr) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> data;
    std::uint8_t block[4096];
    std::size_t got;
    // A count of zero means either the end or a read error, so the loop alone cannot tell whether
    // the data is whole.
    while ((got = std::fread(block, 1, sizeof block, pipe)) > 0) {
        data.insert(data.end(), block, block + got);
    }
    // Waits for gzip and takes its exit status. A failure discards the bytes already read, so a
    // damaged file never reaches a parser half decompressed.
    if (pclose(pipe) != 0) {
        return std::nullopt;
    }
    return data;
}

// PSF version 1: 4-byte header; the table holds 16-bit little-endian code
// points, 0xFFFE starting a sequence and 0xFFFF ending each glyph's entry.
void read_psf1(const std::vector<std::uint8_t>& data, Font& font) {
    // The header bytes can be read without a check here because read_font has already required at
    // least four bytes.
    const std::uint8_t mode = data[2];
    // Bit 0 of the mode doubles the glyph count; either of bits 1 and 2 says that a Unicode table
    // follows.
    const std::size_t count = (mode & 0x01) != 0 ? 512 : 256;
    font.height = data[3];
    if ((mode & 0x06) == 0) {
        font.error = "no Unicode table";
        return;
    }
    // The table starts right after the glyphs: with 256 glyphs of 16 rows that is offset 4100.
    std::size_t at = 4 + count * font.height;
    if (at > data.size()) {
        font.error = "glyphs cut short";
        return;
    }
    font.bitmaps.assign(data.begin() + 4, data.begin() + static_cast<std::ptrdiff_t>(at));
    for (std::size_t glyph = 0; glyph < count; ++glyph) {
        // Once a sequence starts, the rest of the glyph's entry belongs to sequences, so the flag
        // is cleared only for the next glyph.
        bool in_sequence = false;
        for (;;) {
            if (at + 2 > data.size()) {
                font.error = "Unicode table cut short";
                return;
            }
            const char32_t unit = data[at] | data[at + 1] << 8;
            at += 2;
            if (unit == 0xFFFF) {
                break;
            }
            if (unit == 0xFFFE) {
                in_sequence = true;
            } else if (!in_sequence) {
                // emplace leaves an existing key alone, so a code point listed for several glyphs
                // stays with the first.
                font.glyph_of.emplace(unit, glyph);
            }
        }
    }
}

// PSF version 2: 32-byte header; the table holds UTF-8, 0xFE starting a
// sequence and 0xFF ending each glyph's entry.
void read_psf2(const std::vector<std::uint8_t>& data, Font& font) {
    if (data.size() < 32) {
        font.error = "header cut short";
        return;
    }
    // The glyphs are found through the size stored in the header, not the constant 32, so a longer
    // header still works.
    const std::size_t header_size = le32(data, 8);
    const std::uint32_t flags = le32(data, 12);
    const std::size_t count = le32(data, 16);
    const std::size_t glyph_size = le32(data, 20);
    font.height = le32(data, 24);
    // A row 8 pixels wide is one byte, so the glyph size must equal the height; the pictures rely
    // on that layout.
    if (le32(data, 28) != 8 || glyph_size != font.height) {
        font.error = "glyphs not 8 pixels wide";
        return;
    }
    if ((flags & 0x01) == 0) {
        font.error = "no Unicode table";
        return;
    }
    std::size_t at = header_size + count * glyph_size;
    // Checked before the copy, whose end iterator would otherwise lie past the data.
    if (at > data.size()) {
        font.error = "glyphs cut short";
        return;
    }
    font.bitmaps.assign(data.begin() + static_cast<std::ptrdiff_t>(header_size),
                        data.begin() + static_cast<std::ptrdiff_t>(at));
    for (std::size_t glyph = 0; glyph < count; ++glyph) {
        bool in_sequence = false;
        for (;;) {
            if (at >= data.size()) {
                font.error = "Unicode table cut short";
                return;
            }
            const std::uint8_t lead = data[at++];
            // Neither 0xFF nor 0xFE can occur in UTF-8, so both markers can be recognized before
            // any decoding.
            if (lead == 0xFF) {
                break;
            }
            if (lead == 0xFE) {
                in_sequence = true;
                continue;
            }
            const int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
            // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or
            // three further bytes. For E2 96 88, the lead gives 2, the next byte makes it 0x96 and
            // the last 0x2588, the full block.
            char32_t code_point = extra == 0 ? lead : lead & (0x3F >> extra);
            for (int i = 0; i < extra; ++i) {
                if (at >= data.size() || (data[at] & 0xC0) != 0x80) {
                    font.error = "bad UTF-8 in the Unicode table";
                    return;
                }
                code_point = code_point << 6 | (data[at++] & 0x3F);
            }
            // Characters inside a sequence are still decoded, to keep at on a character boundary,
            // but not stored.
            if (!in_sequence) {
                font.glyph_of.emplace(code_point, glyph);
            }
        }
    }
}

// Returns a Font in every case. On failure error names the path and the reason, and the other
// fields may be only partly filled.
Font read_font(const std::string& name) {
    Font font;
    const std::string path = font_dir + name + ".psf.gz";
    if (!std::filesystem::exists(path)) {
        font.error = path + " is missing: install the console-setup-linux package";
        return font;
    }
    const auto data = gunzip(path);
    if (!data) {
        font.error = "gzip -dc " + path + " failed";
        return font;
    }
    // The size test comes first, so the signature bytes exist before they are read.
    if (data->size() >= 4 && (*data)[0] == 0x36 && (*data)[1] == 0x04) {
        read_psf1(*data, font);
    } else if (data->size() >= 4 && le32(*data, 0) == 0x864AB572) {
        read_psf2(*data, font);
    } else {
        font.error = "not a PSF font";
    }
    // An earlier error is kept, as a height taken from a file that failed to parse would hide the
    // real reason.
    if (font.error.empty() && font.height != glyph_height) {
        font.error = "glyphs are " + std::to_string(font.height) + " rows high";
    }
    if (!font.error.empty()) {
        font.error = path + ": " + font.error;
    }
    return font;
}

// Read on the first call and kept, errors included, so later calls see the same Font without
// running gzip again.
const Font& full_greek() {
    static const Font font = read_font("FullGreek-VGA16");
    return font;
}

const Font& lat15() {
    static const Font font = read_font("Lat15-VGA16");
    return font;
}

// A glyph drawn as text, one line a row: '#' foreground, '.' background, '?'
// any other pixel value. Mismatches then show as two pictures side by side.
std::string picture_of_table_glyph(std::size_t glyph) {
    std::string picture;
    for (int y = 0; y < glyph_height; ++y) {
        for (int x = 0; x < glyph_width; ++x) {
            // The table holds one byte per pixel, row by row: pixel 5 of row 3 in glyph 2 is at 2
            // * glyph_bytes + 3 * glyph_width + 5.
            const std::uint8_t pixel = glyph_table()[glyph * glyph_bytes + y * glyph_width + x];
            picture += pixel == 255 ? '#' : pixel == 0 ? '.' : '?';
        }
        picture += '\n';
    }
    return picture;
}

std::string picture_of_rows(const std::vector<std::uint8_t>& rows) {
    std::string picture;
    for (const std::uint8_t row : rows) {
        for (int x = 0; x < glyph_width; ++x) {
            // Bit 7 is the left pixel, so 0x18 draws as "...##...". The characters match those of
            // the other picture function, which lets the two strings be compared directly.
            picture += (row & (0x80 >> x)) != 0 ? '#' : '.';
        }
        picture += '\n';
    }
    return picture;
}

// The font is given as a function, not a reference, so no file is opened while the static table is
// being built.
struct FontCase {
    std::uint8_t byte;
    const Font& (*font)();
    char32_t code_point;  // the font's character drawn for the byte
    const char* what;
};

const FontCase font_cases[] = {
    {0x01, full_greek, U'\u263A', "white face"},
    {0x03, full_greek, U'\u2665', "heart"},
    {0x10, full_greek, U'\u25B6', "right pointer, drawn as the triangle"},
    {0x41, full_greek, U'A', "letter A"},
    {0x67, full_greek, U'g', "letter g, with its descender"},
    {0x82, full_greek, U'\u00E9', "e acute"},
    {0x86, lat15, U'\u00E5', "a ring, which only the fallback font has"},
    {0xB0, full_greek, U'\u2591', "light shade"},
    {0xB1, full_greek, U'\u2592', "medium shade"},
    {0xB2, full_greek, U'\u2593', "dark shade"},
    {0xC9, full_greek, U'\u2554', "double-line corner"},
    {0xDA, full_greek, U'\u250C', "single-line corner"},
    {0xDB, full_greek, U'\u2588', "full block"},
    {0xE0, full_greek, U'\u03B1', "alpha"},
};

TEST(GlyphTableTest, GlyphsMatchTheFontFiles) {
    // Fatal checks, so an unreadable font is reported once with its reason and not as a missing
    // glyph in each case.
    ASSERT_TRUE(full_greek().error.empty()) << full_greek().error;
    ASSERT_TRUE(lat15().error.empty()) << lat15().error;
    for (const FontCase& c : font_cases) {
        SCOPED_TRACE(testing::Message() << "byte " << int{c.byte} << ", " << c.what);
        const auto rows = c.font().rows(c.code_point);
        ASSERT_TRUE(rows.has_value()) << "the font has no glyph for the character";
        // An empty glyph would make the comparison say nothing.
        ASSERT_NE(picture_of_rows(*rows).find('#'), std::string::npos);
        EXPECT_EQ(picture_of_table_glyph(c.byte), picture_of_rows(*rows));
    }
}

TEST(GlyphTableTest, OnlyTheBlankCellsAreEmpty) {
    for (std::size_t glyph = 0; glyph < glyph_count; ++glyph) {
        SCOPED_TRACE(testing::Message() << "byte " << glyph);
        const bool blank = glyph == 0x00 || glyph == 0x20 || glyph == 0xFF;
        // Anything but dots and line ends counts as drawn, including the '?' of an odd pixel
        // value.
        const bool empty =
            picture_of_table_glyph(glyph).find_first_not_of(".\n") == std::string::npos;
        EXPECT_EQ(empty, blank);
    }
}

TEST(GlyphTableTest, EveryPixelIsBackgroundOrForeground) {
    const GlyphTable& table = glyph_table();
    // Wrong pixels are counted and only the first is located, so a badly damaged table gives one
    // failure and not thousands.
    std::size_t others = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i] != 0 && table[i] != 255) {
            if (others == 0) {
                first = i;
            }
            ++others;
        }
    }
    // The index is taken apart in the reverse of the way it is built: whole glyphs, then rows
    // within the glyph, then pixels within the row.
    EXPECT_EQ(others, 0u) << "the first is glyph " << first / glyph_bytes << " row "
                          << first % glyph_bytes / glyph_width << " pixel " << first % glyph_width
                          << ": " << int{table[first]};
}

}  // namespace
}  // namespace plyswap::console
