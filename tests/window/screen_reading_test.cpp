// The window tests' own tools against a window whose page is known: the
// stand-in page drawn with the program's glyph table. A fault here would
// otherwise show as a confusing failure of every end-to-end test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window/support/keys.h"
#include "window/support/program_run.h"
#include "window/support/screen.h"
#include "window/support/window_test.h"

namespace plyswap::window_test {
namespace {

using namespace std::chrono_literals;

std::string hex_of(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

// A page of 25 rows of 80 bytes with `text` rows from `first_row` on.
std::vector<std::string> page_with(int first_row, const std::vector<std::string>& text) {
    std::vector<std::string> rows(screen_rows, std::string(screen_columns, ' '));
    for (std::size_t i = 0; i < text.size(); ++i) {
        rows[first_row + i].replace(0, text[i].size(), text[i]);
    }
    return rows;
}

// The stand-in page's arguments: `rows`, with the cursor at `cursor`.
std::vector<std::string> page_arguments(const std::vector<std::string>& rows, Cell cursor) {
    std::vector<std::string> args = {std::to_string(cursor.row), std::to_string(cursor.column)};
    for (const std::string& row : rows) {
        args.push_back(hex_of(row));
    }
    return args;
}

std::string codes(int first, int last) {
    std::string text;
    for (int code = first; code <= last; ++code) {
        text += static_cast<char>(code);
    }
    return text;
}

using TestPageWindow = WindowTest;

TEST_F(TestPageWindow, ReadsEveryCellAndTheCursorUnderWhichAGlyphStays) {
    // Printable ASCII and the codes above it, whose shapes are all distinct,
    // in the first rows; one mark in the last cell, so neither edge of the
    // picture is cut; the cursor over a letter.
    std::vector<std::string> rows =
        page_with(0, {codes(0x20, 0x6f), codes(0x70, 0x7e) + codes(0x80, 0xc0), codes(0xc1, 0xfe)});
    rows[24][79] = 'Z';
    rows[12].replace(38, 5, "CURSO");
    const Cell cursor{12, 40};
    ProgramRun page(display(), "", PLYSWAP_TEST_PAGE, page_arguments(rows, cursor));
    const XWindow window = page.find_window(20s);

    EXPECT_EQ(window_size(window), (Size{screen_width, screen_height}));
    EXPECT_EQ(root_size(display()), (Size{1280, 1024}));
    const ScreenWait seen = wait_for_cursor(window);
    ASSERT_TRUE(seen.found) << seen;
    EXPECT_EQ(seen.screen.rows, rows) << seen;
    EXPECT_EQ(seen.screen.cursor, cursor) << seen;
    EXPECT_TRUE(seen.screen.unmatched.empty()) << seen;
    EXPECT_EQ(seen.screen.foreign_pixels, 0) << seen;
}

TEST_F(TestPageWindow, TypedTextAndPressedKeysReachTheFocusedWindow) {
    ProgramRun page(display(), "", PLYSWAP_TEST_PAGE,
                    page_arguments(page_with(0, {"> "}), Cell{0, 2}));
    const XWindow window = page.find_window(20s);
    ASSERT_TRUE(wait_for_text(window, "> ").found);

    // Shifted and unshifted keys, and a text starting with '-', which must not
    // be taken for an option.
    type_text(window, "-a? B_~ x\\y\"");
    press_keys(window, {"shift+q", "1", "space", "exclam"});
    const ScreenWait seen = wait_for_text(window, "> -a? B_~ x\\y\"Q1 !");
    EXPECT_TRUE(seen.found) << seen;
    EXPECT_EQ(seen.screen.trimmed_rows().size(), 1u) << seen;
}

TEST_F(TestPageWindow, CloseRequestReachesTheWindow) {
    ProgramRun page(display(), "", PLYSWAP_TEST_PAGE, page_arguments({}, Cell{0, 0}));
    const XWindow window = page.find_window(20s);
    request_close(window);
    EXPECT_EQ(page.wait_exit(60s), exited_with(0)) << page.output();
}

TEST_F(TestPageWindow, CloseRequestToAMissingWindowFails) {
    const CommandResult sent = run_command({PLYSWAP_SEND_CLOSE, display(), "0x7fffff0"}, display());
    EXPECT_EQ(sent.status, exited_with(1)) << sent.describe({PLYSWAP_SEND_CLOSE});
}

}  // namespace
}  // namespace plyswap::window_test
