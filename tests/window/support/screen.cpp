/*
 * Turns a window's pixels back into text and its geometry into numbers. A capture is parsed from
 * PPM into RGB pixels, sampled down to 640x400 if it has another size, and cut into 80x25 cells;
 * each cell is packed into a 16-byte string and looked up in an index built once from the
 * console's glyph table. The screen waits repeat that whole chain until their condition holds.
 * Captures and xwininfo reports on a window are bracketed by require_standing, so the display
 * needs a registered WindowWatch.
 */
#include "window/support/screen.h"

#include <array>
#include <cctype>
#include <charconv>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

#include "console/glyph_table.h"
#include "window/support/window_watch.h"

namespace plyswap::window_test {

namespace {

namespace console = plyswap::console;

// A cell's shape: one byte a pixel row, bit 7 for the leftmost pixel.
using Shape = std::string;

// The table holds one entry a pixel, glyph after glyph and row by row: pixel 3 of row 2 of code 65
// is entry 65 * glyph_bytes + 2 * 8 + 3.
Shape glyph_shape(int code) {
    const console::GlyphTable& table = console::glyph_table();
    Shape shape(cell_height, '\0');
    for (int row = 0; row < cell_height; ++row) {
        unsigned bits = 0;
        for (int x = 0; x < cell_width; ++x) {
            const std::size_t at = static_cast<std::size_t>(code) * console::glyph_bytes +
                                   static_cast<std::size_t>(row) * cell_width + x;
            // Eight shifts leave pixel 0 in bit 7, so a row with only its two end pixels lit gives
            // 0x81. read_screen packs pixels the same way; the two must agree or no cell matches.
            bits = bits << 1 | (table[at] != 0 ? 1u : 0u);
        }
        shape[row] = static_cast<char>(bits);
    }
    return shape;
}

// Codes in the order they win a shape several share: printable ASCII first,
// then the rest in order.
std::vector<int> codes_by_preference() {
    std::vector<int> codes;
    for (int code = 0x20; code < 0x7f; ++code) {
        codes.push_back(code);
    }
    for (int code = 0; code < 256; ++code) {
        if (code < 0x20 || code >= 0x7f) {
            codes.push_back(code);
        }
    }
    return codes;
}

struct GlyphIndex {
    // The glyphs' shapes as drawn, each with the first code in preference order that has it.
    std::unordered_map<Shape, char> exact;
    // Shapes with row 14 cleared, of the glyphs whose row 14 is not fully
    // lit: what a cell shows under the cursor, less the cursor.
    std::unordered_map<Shape, char> under_cursor;
};

// Built on the first call and shared afterwards. If the check below throws, the static stays
// uninitialised and the next call builds it again.
const GlyphIndex& glyph_index() {
    static const GlyphIndex index = [] {
        GlyphIndex built;
        for (int code : codes_by_preference()) {
            Shape shape = glyph_shape(code);
            const bool row_lit = static_cast<unsigned char>(shape[cursor_pixel_row]) == 0xff;
            // emplace leaves an existing key alone, so the first code to bring a shape keeps it:
            // one shared by codes 0 and 0x20 reads as 0x20, which comes earlier.
            built.exact.emplace(shape, static_cast<char>(code));
            if (!row_lit) {
                shape[cursor_pixel_row] = '\0';
                // Glyphs that differ only in row 14 fall together here, and the earlier code wins
                // again.
                built.under_cursor.emplace(shape, static_cast<char>(code));
            }
        }
        // Code 0 must have lost its shape to an earlier code, or a matched cell could read as
        // unmatched_cell. The same code then beats it in under_cursor too, as equal shapes stay
        // equal with row 14 cleared.
        if (built.exact.at(glyph_shape(0)) == unmatched_cell) {
            throw std::logic_error(
                "glyph 0 shares no shape with another glyph, so it cannot "
                "mark unmatched cells");
        }
        return built;
    }();
    return index;
}

// Reads the number at the very start of the text and ignores what follows it. A minus sign is
// taken, but leading blanks, an empty text or a value too large for int throw.
int parse_int(std::string_view text, std::string_view what) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) {
        throw std::runtime_error("cannot read " + std::string(what) + " from \"" +
                                 std::string(text) + "\"");
    }
    return value;
}

// The value after "  Width: " and the like in xwininfo's report.
int xwininfo_field(const std::string& report, const std::string& field) {
    const std::string key = "  " + field + ": ";
    const std::size_t at = report.find(key);
    if (at == std::string::npos) {
        throw std::runtime_error("xwininfo gave no " + field + ": " + report);
    }
    // xwininfo pads some values with further blanks, which parse_int would reject.
    std::size_t start = at + key.size();
    while (start < report.size() && report[start] == ' ') {
        ++start;
    }
    // On a last line without a newline, find gives npos and the count becomes huge; substr cuts it
    // to the end of the report.
    return parse_int(std::string_view(report).substr(start, report.find('\n', start) - start),
                     field);
}

}  // namespace

// The lambdas share `at`, the next unread byte. For "P6", newline, "640 400", newline, "255",
// newline, it stands at 6, 10 and 14 after the three numbers, and the samples start at 15.
Picture parse_ppm(std::string_view bytes) {
    // Header: "P6", width, height, maxval, separated by white space (and
    // comments), then one white-space byte before the samples.
    std::size_t at = 0;
    // A comment is skipped up to its newline, which the next turn takes as white space.
    auto skip_space = [&] {
        while (at < bytes.size()) {
            if (bytes[at] == '#') {
                while (at < bytes.size() && bytes[at] != '\n') {
                    ++at;
                }
            } else if (std::isspace(static_cast<unsigned char>(bytes[at]))) {
                ++at;
            } else {
                break;
            }
        }
    };
    // Only digits are collected, so a sign or a missing number leaves an empty slice and parse_int
    // throws.
    auto number = [&](std::string_view what) {
        skip_space();
        const std::size_t start = at;
        while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at]))) {
            ++at;
        }
        return parse_int(bytes.substr(start, at - start), what);
    };
    if (bytes.substr(0, 2) != "P6") {
        throw std::runtime_error("not a binary PPM picture (" + std::to_string(bytes.size()) +
                                 " bytes)");
    }
    at = 2;
    Picture picture;
    // The order of these three calls is the order of the header's fields, as each one moves `at`.
    picture.width = number("width");
    picture.height = number("height");
    const int maxval = number("maximum sample value");
    // Exactly one byte is passed over: skip_space here could swallow first samples whose values
    // happen to be white space or '#'.
    ++at;
    // With only the two full-range maxima let through, samples need no scaling.
    if (picture.width <= 0 || picture.height <= 0 || (maxval != 255 && maxval != 65535)) {
        throw std::runtime_error("unexpected PPM header");
    }
    const std::size_t sample_bytes = maxval == 255 ? 1 : 2;
    const std::size_t count = static_cast<std::size_t>(picture.width) * picture.height;
    // A 640x400 picture of 8-bit samples needs 768000 bytes after the header; bytes beyond the
    // need are ignored.
    if (bytes.size() < at + count * 3 * sample_bytes) {
        throw std::runtime_error("PPM picture cut short");
    }
    // Of 16-bit samples (big-endian) the high byte is the 8-bit value.
    auto sample = [&](std::size_t index) {
        // `index` counts samples, not bytes: with two bytes each, sample 5 starts 10 bytes in, and
        // 0xAAAA reads as 0xAA, or 170.
        return static_cast<std::uint8_t>(bytes[at + index * sample_bytes]);
    };
    picture.pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        picture.pixels[i] = {sample(3 * i), sample(3 * i + 1), sample(3 * i + 2)};
    }
    return picture;
}

Picture screenshot(const XWindow& window) {
    require_standing(window, "before a screenshot");
    const std::string ppm = checked_output(
        {"import", "-window", window.hex_id(), "-depth", "8", "ppm:-"}, window.display);
    // Lives are not given out twice, so one that stands now stood all through the capture. The
    // check before it spares a capture of a window already gone.
    require_standing(window, "after a screenshot");
    return parse_ppm(ppm);
}

// In a row of spaces alone find_last_not_of gives npos, and npos + 1 wraps to 0, giving an empty
// string. Unmatched cells are not spaces and stay. A row out of range makes at() throw.
std::string ScreenText::trimmed(int row) const {
    const std::string& text = rows.at(static_cast<std::size_t>(row));
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::vector<std::string> ScreenText::trimmed_rows() const {
    std::vector<std::string> all;
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        all.push_back(trimmed(row));
    }
    // Only rows at the end go; blank rows between others stay, so an index here is still the
    // screen's row.
    while (!all.empty() && all.back().empty()) {
        all.pop_back();
    }
    return all;
}

// False for a ScreenText without rows, as a wait holds before its first successful read.
bool ScreenText::contains(std::string_view text) const {
    for (const std::string& row : rows) {
        if (row.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::ostream& operator<<(std::ostream& out, const ScreenText& screen) {
    out << "screen:\n";
    for (const std::string& row : screen.rows) {
        out << '|';
        for (char c : row) {
            const auto code = static_cast<unsigned char>(c);
            // A real '#' glyph prints the same as an unmatched cell; the list of unmatched cells
            // below tells them apart.
            out << (c == unmatched_cell ? '#' : code >= 0x20 && code < 0x7f ? c : '.');
        }
        out << "|\n";
    }
    if (screen.cursor) {
        out << "cursor at row " << screen.cursor->row << ", column " << screen.cursor->column
            << '\n';
    } else {
        out << "no cursor seen\n";
    }
    if (!screen.unmatched.empty()) {
        out << screen.unmatched.size() << " cells match no glyph:";
        for (const Cell& cell : screen.unmatched) {
            out << " (" << cell.row << ", " << cell.column << ')';
        }
        out << '\n';
    }
    if (screen.foreign_pixels != 0) {
        out << screen.foreign_pixels << " pixels are neither background nor foreground\n";
    }
    return out;
}

// After an error, the screen printed is the last one read successfully, from before the failure,
// or an empty one.
std::ostream& operator<<(std::ostream& out, const ScreenWait& wait) {
    if (!wait.error.empty()) {
        out << "last screenshot failed: " << wait.error << '\n';
    }
    return out << wait.screen;
}

// Each cell is tried first as a plain glyph, then as a glyph under the cursor, and is otherwise
// listed as unmatched.
ScreenText read_screen(const Picture& picture, int x, int y) {
    if (x < 0 || y < 0 || x + screen_width > picture.width || y + screen_height > picture.height) {
        throw std::invalid_argument(
            "a " + std::to_string(picture.width) + "x" + std::to_string(picture.height) +
            " picture holds no 640x400 screen at " + std::to_string(x) + "," + std::to_string(y));
    }
    const GlyphIndex& index = glyph_index();
    ScreenText screen;
    for (int row = 0; row < screen_rows; ++row) {
        std::string text(screen_columns, unmatched_cell);
        for (int column = 0; column < screen_columns; ++column) {
            Shape shape(cell_height, '\0');
            for (int py = 0; py < cell_height; ++py) {
                unsigned bits = 0;
                for (int px = 0; px < cell_width; ++px) {
                    const Rgb pixel =
                        picture.at(x + column * cell_width + px, y + row * cell_height + py);
                    // A foreign pixel is counted but still lights its bit below, so text in
                    // another colour can be read.
                    if (!(pixel == background_colour) && !(pixel == foreground_colour)) {
                        ++screen.foreign_pixels;
                    }
                    bits = bits << 1 | (pixel == background_colour ? 0u : 1u);
                }
                shape[py] = static_cast<char>(bits);
            }
            // The plain match comes first, so a glyph whose own row 14 is fully lit reads as
            // itself and is not taken for the cursor.
            if (const auto found = index.exact.find(shape); found != index.exact.end()) {
                text[column] = found->second;
                continue;
            }
            if (static_cast<unsigned char>(shape[cursor_pixel_row]) == 0xff) {
                // What is left without the cursor's row is looked up among glyphs cleared the same
                // way; under_cursor keys have row 14 zero, so the lookup fails without this.
                shape[cursor_pixel_row] = '\0';
                if (const auto found = index.under_cursor.find(shape);
                    found != index.under_cursor.end()) {
                    text[column] = found->second;
                    // The first such cell in reading order is reported as the cursor; later ones
                    // still give their text.
                    if (!screen.cursor) {
                        screen.cursor = Cell{row, column};
                    }
                    continue;
                }
            }
            // The cell keeps the unmatched_cell that `text` was filled with.
            screen.unmatched.push_back({row, column});
        }
        screen.rows.push_back(std::move(text));
    }
    return screen;
}

Picture shrink_to_screen(const Picture& picture) {
    if (picture.width < screen_width || picture.height < screen_height) {
        throw std::invalid_argument("a " + std::to_string(picture.width) + "x" +
                                    std::to_string(picture.height) +
                                    " picture is smaller than the screen");
    }
    Picture shrunk;
    shrunk.width = screen_width;
    shrunk.height = screen_height;
    shrunk.pixels.reserve(static_cast<std::size_t>(screen_width) * screen_height);
    for (int y = 0; y < screen_height; ++y) {
        // The centre of stretched pixel y, in whole pixels; the integer form
        // of (y + 0.5) * height / screen_height.
        const int from_y = (2 * y + 1) * picture.height / (2 * screen_height);
        for (int x = 0; x < screen_width; ++x) {
            // At width 1280, x = 0 gives 1 and x = 639 gives 1279; at 640 each x gives itself. (2x
            // + 1) / 1280 stays below 1, so the column is inside the picture.
            const int from_x = (2 * x + 1) * picture.width / (2 * screen_width);
            shrunk.pixels.push_back(picture.at(from_x, from_y));
        }
    }
    return shrunk;
}

ScreenText read_window(const XWindow& window) {
    Picture picture = screenshot(window);
    // A picture smaller on either axis makes shrink_to_screen throw, which wait_for_screen treats
    // as a failed read and tries again.
    if (picture.width != screen_width || picture.height != screen_height) {
        picture = shrink_to_screen(picture);
    }
    return read_screen(picture);
}

ScreenWait wait_for_screen(const XWindow& window,
                           const std::function<bool(const ScreenText&)>& wanted,
                           milliseconds within) {
    ScreenWait wait;
    wait.found = poll_until(
        [&] {
            try {
                wait.screen = read_window(window);
                // Cleared on success, so the error tells only of the last attempt.
                wait.error.clear();
            } catch (const std::exception& error) {
                // Only the read is guarded: an exception from `wanted` is not caught here. The
                // screen read before the failure is kept.
                wait.error = error.what();
                return false;
            }
            return wanted(wait.screen);
        },
        within);
    return wait;
}

ScreenWait wait_for_text(const XWindow& window, std::string_view text, milliseconds within) {
    return wait_for_screen(
        window, [&](const ScreenText& screen) { return screen.contains(text); }, within);
}

ScreenWait wait_for_cursor(const XWindow& window, milliseconds within) {
    return wait_for_screen(
        window, [](const ScreenText& screen) { return screen.cursor.has_value(); }, within);
}

std::ostream& operator<<(std::ostream& out, const Size& size) {
    return out << size.width << 'x' << size.height;
}

namespace {

// xwininfo's report on `window`, known to be of its life.
std::string window_report(const XWindow& window) {
    require_standing(window, "before xwininfo");
    std::string report = checked_output({"xwininfo", "-id", window.hex_id()}, window.display);
    require_standing(window, "after xwininfo");
    return report;
}

}  // namespace

Size window_size(const XWindow& window) {
    // Both numbers come from one report, so a resize between two runs cannot mix old and new.
    const std::string report = window_report(window);
    return {xwininfo_field(report, "Width"), xwininfo_field(report, "Height")};
}

// The condition catches nothing, unlike wait_for_screen's, so a window that no longer stands is
// not retried here. On a timeout the size returned differs from `wanted`, and the caller has to
// compare.
Size wait_for_window_size(const XWindow& window, Size wanted, milliseconds within) {
    Size seen;
    poll_until(
        [&] {
            seen = window_size(window);
            return seen == wanted;
        },
        within);
    return seen;
}

Point window_position(const XWindow& window) {
    const std::string report = window_report(window);
    return {xwininfo_field(report, "Absolute upper-left X"),
            xwininfo_field(report, "Absolute upper-left Y")};
}

// The root window lasts as long as the server, so there is no life to check.
Size root_size(const std::string& display) {
    const std::string report = checked_output({"xwininfo", "-root"}, display);
    return {xwininfo_field(report, "Width"), xwininfo_field(report, "Height")};
}

}  // namespace plyswap::window_test
