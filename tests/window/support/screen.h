// Reading the program's console back as text: a screenshot of its window,
// each 8x16 cell of the 640x400 picture matched exactly against the
// program's own glyph table, and the cursor found on pixel row 14.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "window/support/command.h"
#include "window/support/x_window.h"

namespace plyswap::window_test {

inline constexpr int screen_columns = 80;
inline constexpr int screen_rows = 25;
inline constexpr int cell_width = 8;
inline constexpr int cell_height = 16;
inline constexpr int screen_width = screen_columns * cell_width;  // 640
inline constexpr int screen_height = screen_rows * cell_height;   // 400
// The pixel row of a cell the cursor lights, counting from 0 at the top.
inline constexpr int cursor_pixel_row = 14;

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};
inline constexpr Rgb background_colour{0, 0, 0};
inline constexpr Rgb foreground_colour{170, 170, 170};

// An RGB picture, rows from the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;  // width * height, row by row
    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Parses a binary PPM (P6, 8 or 16 bits a sample); throws std::runtime_error
// on anything else.
Picture parse_ppm(std::string_view bytes);

// The window's contents as the X server holds them (import -window).
// Throws std::runtime_error when the window cannot be captured, or when its
// life did not stand under its id all through the capture (the picture may
// be of another window).
Picture screenshot(const XWindow& window);

struct Cell {
    int row = 0;     // 0 to 24
    int column = 0;  // 0 to 79
    bool operator==(const Cell&) const = default;
};

// The text a picture shows.
struct ScreenText {
    // 25 rows of 80 bytes, each the code of the glyph in that cell. Where
    // several codes share a shape the printable one is read (a blank cell
    // reads as a space). A cell that matches no glyph holds unmatched_cell.
    std::vector<std::string> rows;
    // The cell whose row 14 was fully lit over a glyph whose row 14 is not;
    // none when the cursor is hidden, in its blink's off phase, or on a glyph
    // whose row 14 is fully lit already.
    std::optional<Cell> cursor;
    std::vector<Cell> unmatched;
    // Pixels neither background_colour nor foreground_colour.
    long foreign_pixels = 0;

    // Row `row` without its trailing spaces.
    std::string trimmed(int row) const;
    // All 25 trimmed rows, then trailing empty rows dropped.
    std::vector<std::string> trimmed_rows() const;
    // Whether some row holds `text` (a match does not run across rows).
    bool contains(std::string_view text) const;
};

// The byte an unmatched cell reads as: code 0, whose blank shape is read as a
// space wherever it shows, so no matched cell gives it.
inline constexpr char unmatched_cell = '\0';

// Prints the 25 rows framed by '|' (codes outside printable ASCII as '.',
// unmatched cells as '#'), then the cursor, the unmatched cells and any
// foreign pixels, so a failing test shows the whole screen.
std::ostream& operator<<(std::ostream& out, const ScreenText& screen);

// Reads the 640x400 area of `picture` whose top left pixel is (x, y); a pixel
// is lit when it is not background_colour. Throws std::invalid_argument when
// the area does not fit in the picture.
ScreenText read_screen(const Picture& picture, int x = 0, int y = 0);

// The 640x400 picture that `picture` shows stretched to its own size (by any
// factor of at least 1 on each axis, each pixel copied from the nearest one):
// the pixel at the centre of each stretched pixel. Throws
// std::invalid_argument for a picture smaller than 640x400.
Picture shrink_to_screen(const Picture& picture);

// Screenshot and read in one. A window larger than 640x400 (full screen) is
// read from its picture shrunk by shrink_to_screen.
ScreenText read_window(const XWindow& window);

// The outcome of a wait: whether the screen came to satisfy the condition,
// and the last screen read (the matching one, or the one at the deadline).
struct ScreenWait {
    bool found = false;
    ScreenText screen;
    std::string error;  // why the last screenshot failed, if it did
};
// The error, if any, then the screen.
std::ostream& operator<<(std::ostream& out, const ScreenWait& wait);

// Reads the window every ~50 ms until `wanted` holds for what it shows or
// `within` has passed. Screenshots that fail (a window mid-change) are
// retried until the deadline.
ScreenWait wait_for_screen(const XWindow& window,
                           const std::function<bool(const ScreenText&)>& wanted,
                           milliseconds within = milliseconds(60000));
// Until some row holds `text`.
ScreenWait wait_for_text(const XWindow& window, std::string_view text,
                         milliseconds within = milliseconds(60000));
// Until a screenshot shows the cursor (it blinks, so one read may miss it).
ScreenWait wait_for_cursor(const XWindow& window, milliseconds within = milliseconds(60000));

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Size& size);

// The window's inner size as xwininfo reports it; throws when it cannot, or
// when the window's life did not stand all through the report.
Size window_size(const XWindow& window);

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};
// Where the window's top left pixel is on the screen (xwininfo's absolute
// upper-left corner); throws when it cannot tell, as window_size does.
Point window_position(const XWindow& window);
// Polls the window's size until it is `wanted` or `within` has passed; the
// last size seen.
Size wait_for_window_size(const XWindow& window, Size wanted,
                          milliseconds within = milliseconds(60000));
// The size of the display's root window.
Size root_size(const std::string& display);

}  // namespace plyswap::window_test
