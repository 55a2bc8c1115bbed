// How the window presents the console: a resize is undone, Alt+Enter steps
// through the full-screen presentations and back to the 640 x 400 window, and
// the proportional one keeps the picture's 8:5 shape, centred on black.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "window/support/keys.h"
#include "window/support/program_run.h"
#include "window/support/screen.h"
#include "window/support/window_test.h"

namespace plyswap::window_test {
namespace {

using namespace std::chrono_literals;

using WindowPresentation = WindowTest;

const Size window_sized{screen_width, screen_height};

Picture crop(const Picture& picture, int x, int y, int width, int height) {
    Picture part{width, height, {}};
    for (int row = y; row < y + height; ++row) {
        const auto start =
            picture.pixels.begin() + static_cast<std::ptrdiff_t>(row) * picture.width;
        part.pixels.insert(part.pixels.end(), start + x, start + x + width);
    }
    return part;
}

bool all_black(const Picture& picture) {
    return std::all_of(picture.pixels.begin(), picture.pixels.end(),
                       [](const Rgb& pixel) { return pixel == background_colour; });
}

TEST_F(WindowPresentation, ResizeIsUndone) {
    ProgramRun program(display());
    const XWindow window = program.find_window();
    ASSERT_TRUE(wait_for_cursor(window).found);
    const std::vector<std::string> rows = read_window(window).trimmed_rows();
    resize(window, 800, 600);
    EXPECT_EQ(wait_for_window_size(window, window_sized), window_sized);
    EXPECT_EQ(read_window(window).trimmed_rows(), rows);
}

TEST_F(WindowPresentation, AltEnterCyclesFullScreenAndBackToTheWindow) {
    ProgramRun program(display());
    const XWindow window = program.find_window();
    ASSERT_TRUE(wait_for_cursor(window).found);
    const std::vector<std::string> rows = read_window(window).trimmed_rows();
    const Size screen = root_size(display());
    // 8:5 on a screen taller than that: full width, centred vertically.
    ASSERT_LT(screen.width * 5, screen.height * 8) << "the test screen is taller than 8:5";
    const int picture_height = screen.width * 5 / 8;
    const int band = (screen.height - picture_height) / 2;

    // Full screen, stretched: the whole screen, the page on it.
    press_keys(window, {"alt+Return"});
    EXPECT_EQ(wait_for_window_size(window, screen), screen);
    EXPECT_EQ(window_position(window), (Point{0, 0}));
    const ScreenWait stretched = wait_for_screen(
        window, [&](const ScreenText& shown) { return shown.trimmed_rows() == rows; });
    EXPECT_TRUE(stretched.found) << stretched;

    // Stretched and smoothed, then proportional: black bands above and below
    // a picture of the screen's width, the page in it.
    press_keys(window, {"alt+Return", "alt+Return"});
    std::string last;
    const bool proportional = poll_until(
        [&] {
            const Picture shot = screenshot(window);
            if (shot.width != screen.width || shot.height != screen.height) {
                return false;
            }
            const bool bands = all_black(crop(shot, 0, 0, screen.width, band)) &&
                               all_black(crop(shot, 0, band + picture_height, screen.width,
                                              screen.height - band - picture_height));
            const ScreenText shown =
                read_screen(shrink_to_screen(crop(shot, 0, band, screen.width, picture_height)));
            std::ostringstream text;
            text << "bands black: " << bands << "\n" << shown;
            last = text.str();
            return bands && shown.trimmed_rows() == rows && shown.foreign_pixels == 0;
        },
        10s);
    EXPECT_TRUE(proportional) << last;

    // Proportional and smoothed, then the window again, 640 x 400 and 1:1.
    press_keys(window, {"alt+Return", "alt+Return"});
    EXPECT_EQ(wait_for_window_size(window, window_sized), window_sized);
    const ScreenWait back = wait_for_screen(window, [&](const ScreenText& shown) {
        return shown.trimmed_rows() == rows && shown.foreign_pixels == 0;
    });
    EXPECT_TRUE(back.found) << back;
    // No Alt+Enter reached the prompt.
    EXPECT_EQ(back.screen.trimmed(static_cast<int>(rows.size()) - 1), "?");
}

}  // namespace
}  // namespace plyswap::window_test
