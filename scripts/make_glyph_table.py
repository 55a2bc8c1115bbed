#!/usr/bin/env python3
"""Writes src/console/glyph_rows.cpp, the console's built-in font.

Each byte value 0..255 is drawn as its code page 437 character. The shapes
are read from two of the 8x16 console fonts that Debian's console-setup-linux
package installs: FullGreek-VGA16 first, and Lat15-VGA16 for the few
characters that FullGreek-VGA16 does not carry. A byte value whose character
is in neither font stops the script with an error; nothing is substituted.

Usage: python3 scripts/make_glyph_table.py [OUTPUT] [--font-dir DIR]
"""

import argparse
import gzip
import os
import struct
import sys
import unicodedata

FONT_DIR = "/usr/share/consolefonts"
PRIMARY_FONT = "FullGreek-VGA16"
FALLBACK_FONT = "Lat15-VGA16"
GLYPH_WIDTH = 8
GLYPH_HEIGHT = 16

# Code page 437, byte value -> Unicode code point, with the graphic
# characters it shows for 0x01..0x1F and 0x7F. Byte 0x00 has no character.
CP437 = [
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  # 0x00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  # 0x08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  # 0x10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  # 0x18
] + list(range(0x20, 0x7F)) + [
    0x2302,                                                          # 0x7F
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  # 0x80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  # 0x88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  # 0x90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  # 0x98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  # 0xA0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  # 0xA8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  # 0xB0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  # 0xB8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  # 0xC0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  # 0xC8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  # 0xD0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  # 0xD8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  # 0xE0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  # 0xE8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  # 0xF0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  # 0xF8
]
assert len(CP437) == 256

# Byte values drawn empty whatever the fonts hold: 0x00 has no character, and
# 0x20 (space) and 0xFF (no-break space) are the screen's empty cells. Both
# fonts draw their space and no-break space blank today; forcing them keeps a
# font whose space carried a mark from putting it in every cleared cell.
BLANK_BYTES = (0x00, 0x20, 0xFF)

# Code points looked up, in order, when a font lacks the character itself.
# The two fonts carry the pointers 0x10 and 0x11 only under the triangle code
# points.
ALTERNATES = {
    0x25BA: (0x25B6,),
    0x25C4: (0x25C0,),
}

PSF1_MAGIC = b"\x36\x04"
PSF1_MODE_512 = 0x01
PSF1_MODE_HAS_TABLE = 0x06  # either "has table" bit means a Unicode table follows
PSF1_SEPARATOR = 0xFFFF
PSF1_SEQUENCE = 0xFFFE

PSF2_MAGIC = b"\x72\xb5\x4a\x86"
PSF2_HAS_TABLE = 0x01
PSF2_SEPARATOR = 0xFF
PSF2_SEQUENCE = 0xFE


class FontError(Exception):
    pass


class Font:
    """A console font: its glyph bitmaps and the glyph each code point maps to."""

    def __init__(self, name, glyphs, code_points):
        self.name = name
        self.glyphs = glyphs  # list of GLYPH_HEIGHT-byte row lists
        self.code_points = code_points  # code point -> glyph index

    def rows(self, code_point):
        index = self.code_points.get(code_point)
        return None if index is None else self.glyphs[index]


def read_font(font_dir, name):
    path = os.path.join(font_dir, name + ".psf.gz")
    try:
        with gzip.open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        raise FontError(f"cannot read {path}: {e} (the console-setup-linux package installs it)")
    if data.startswith(PSF2_MAGIC):
        glyphs, table = parse_psf2(path, data)
    elif data.startswith(PSF1_MAGIC):
        glyphs, table = parse_psf1(path, data)
    else:
        raise FontError(f"{path} is not a PSF font")
    return Font(name, glyphs, table)


def parse_psf1(path, data):
    if len(data) < 4:
        raise FontError(f"{path}: header cut short")
    mode, height = data[2], data[3]
    count = 512 if mode & PSF1_MODE_512 else 256
    if height != GLYPH_HEIGHT:
        raise FontError(f"{path}: glyphs are 8x{height}, not 8x{GLYPH_HEIGHT}")
    if not mode & PSF1_MODE_HAS_TABLE:
        raise FontError(f"{path}: no Unicode table")
    glyphs = split_glyphs(path, data, 4, count, height)
    # The table: for each glyph, 16-bit little-endian code points, then
    # optional sequences each introduced by 0xFFFE, then 0xFFFF.
    code_points = {}
    pos = 4 + count * height
    for index in range(count):
        in_sequence = False
        while True:
            if pos + 2 > len(data):
                raise FontError(f"{path}: Unicode table cut short at glyph {index}")
            (unit,) = struct.unpack_from("<H", data, pos)
            pos += 2
            if unit == PSF1_SEPARATOR:
                break
            if unit == PSF1_SEQUENCE:
                in_sequence = True
            elif not in_sequence:
                code_points.setdefault(unit, index)
    return glyphs, code_points


def parse_psf2(path, data):
    if len(data) < 32:
        raise FontError(f"{path}: header cut short")
    (_, _, header_size, flags, count, glyph_size, height, width) = struct.unpack_from("<4sIIIIIII",
                                                                                     data)
    if (width, height) != (GLYPH_WIDTH, GLYPH_HEIGHT):
        raise FontError(f"{path}: glyphs are {width}x{height}, not {GLYPH_WIDTH}x{GLYPH_HEIGHT}")
    if glyph_size != height:
        raise FontError(f"{path}: {glyph_size} bytes a glyph, expected {height}")
    if not flags & PSF2_HAS_TABLE:
        raise FontError(f"{path}: no Unicode table")
    glyphs = split_glyphs(path, data, header_size, count, height)
    # The table: for each glyph, UTF-8 characters, then optional sequences
    # each introduced by 0xFE, then 0xFF. Neither byte occurs inside UTF-8.
    code_points = {}
    pos = header_size + count * glyph_size
    for index in range(count):
        end = data.find(bytes([PSF2_SEPARATOR]), pos)
        if end < 0:
            raise FontError(f"{path}: Unicode table cut short at glyph {index}")
        singles = data[pos:end].split(bytes([PSF2_SEQUENCE]))[0]
        pos = end + 1
        try:
            text = singles.decode("utf-8")
        except UnicodeDecodeError:
            raise FontError(f"{path}: bad UTF-8 in the Unicode table at glyph {index}")
        for char in text:
            code_points.setdefault(ord(char), index)
    return glyphs, code_points


def split_glyphs(path, data, offset, count, size):
    if offset + count * size > len(data):
        raise FontError(f"{path}: glyph bitmaps cut short")
    return [list(data[offset + i * size:offset + (i + 1) * size]) for i in range(count)]


def char_name(code_point):
    return unicodedata.name(chr(code_point), "")


def describe(code_point):
    name = char_name(code_point)
    return f"U+{code_point:04X} {name}" if name else f"U+{code_point:04X}"


def choose_glyphs(fonts):
    """For each byte value: its rows and a note on where they came from."""
    chosen = []
    for byte in range(256):
        code_point = CP437[byte]
        if byte in BLANK_BYTES:
            label = "blank" if code_point == 0 else describe(code_point) + ", blank"
            chosen.append(([0] * GLYPH_HEIGHT, label))
            continue
        found = None
        # The primary font's own character or stand-in wins over the fallback
        # font, which also maps many characters to rougher look-alikes.
        for font in fonts:
            for candidate in (code_point,) + ALTERNATES.get(code_point, ()):
                rows = font.rows(candidate)
                if rows is not None:
                    found = (rows, font, candidate)
                    break
            if found:
                break
        if not found:
            names = " nor ".join(font.name for font in fonts)
            raise FontError(f"byte 0x{byte:02X} ({describe(code_point)}) is in neither {names}")
        rows, font, candidate = found
        label = describe(code_point)
        if candidate != code_point:
            label += f", drawn as U+{candidate:04X}"
        if font is not fonts[0]:
            label += f", from {font.name}"
        chosen.append((rows, label))
    return chosen


HEADER = """\
// Generated by scripts/make_glyph_table.py; do not edit. To regenerate, from the
// repository root:
//
//     python3 scripts/make_glyph_table.py
//
// The console's font: byte value n is drawn as its code page 437 character,
// one row byte per pixel row from the top, bit 7 the leftmost pixel. The shapes
// come from Debian's console-setup-linux package: FullGreek-VGA16, and
// Lat15-VGA16 for the characters FullGreek-VGA16 lacks (marked below).
//
// Licence, from /usr/share/doc/console-setup-linux/copyright:
//
//     All console fonts are public domain by nature.
//
// and from /usr/share/doc/console-setup-linux/copyright.fonts.gz, for the
// source font of the VGA console fonts:
//
//     == u_vga16.bdf
//
//     Copyright \u00a9 2000, 2001 by Dmitry Bolkhovityanov.  All Rights Reserved.
//
//     Permission is hereby granted, free of charge, to any person obtaining a copy
//     of this software and associated documentation files (the "Software"), to deal
//     in the Software without restriction, including without limitation the rights
//     to use, copy, modify, merge, publish, distribute, sublicense, and/or sell
//     copies of the Software, and to permit persons to whom the Software is fur-
//     nished to do so, subject to the following conditions:
//
//     The above copyright notice and this permission notice shall be included in
//     all copies or substantial portions of the Software.
//
//     THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
//     IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FIT-
//     NESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT.  IN NO EVENT SHALL THE
//     XFREE86 PROJECT BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY, WHETHER
//     IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN CON-
//     NECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE SOFTWARE.
//
//     Except as contained in this notice, the name of Dmitry Bolkhovityanov
//     shall not be used in advertising or otherwise to promote the sale, use
//     or other dealings in this Software without prior written authorization
//     from the Dmitry Bolkhovityanov.

// clang-format off
#include "console/glyph_rows.h"

namespace plyswap::console {

constinit const GlyphRows glyph_rows{{
"""

FOOTER = """\
}};

}  // namespace plyswap::console
// clang-format on
"""


def render(chosen):
    lines = [HEADER]
    for byte, (rows, label) in enumerate(chosen):
        cells = ",".join(f"0x{row:02X}" for row in rows)
        lines.append(f"    {{{cells}}},  // 0x{byte:02X} {label}\n")
    lines.append(FOOTER)
    return "".join(lines)


def main():
    repo_root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description="Writes the console's built-in font table.")
    parser.add_argument("output", nargs="?",
                        default=os.path.join(repo_root, "src", "console", "glyph_rows.cpp"),
                        help="file to write (default: src/console/glyph_rows.cpp)")
    parser.add_argument("--font-dir", default=FONT_DIR,
                        help=f"where the .psf.gz fonts are (default: {FONT_DIR})")
    args = parser.parse_args()
    try:
        fonts = [read_font(args.font_dir, PRIMARY_FONT), read_font(args.font_dir, FALLBACK_FONT)]
        text = render(choose_glyphs(fonts))
    except FontError as e:
        sys.exit(f"make_glyph_table.py: {e}")
    # Written whole or not at all: a failed run leaves the old table in place.
    partial = args.output + ".tmp"
    with open(partial, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.replace(partial, args.output)


if __name__ == "__main__":
    main()
