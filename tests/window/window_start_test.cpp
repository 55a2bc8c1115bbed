// The program's start and its earliest endings: the first page it shows in
// its window, and how it ends without a display or on a close request.
#include <gtest/gtest.h>

#include "window/support/headless_page.h"
#include "window/support/keys.h"
#include "window/support/program_run.h"
#include "window/support/screen.h"
#include "window/support/window_test.h"

namespace plyswap::window_test {
namespace {

using namespace std::chrono_literals;

using WindowStart = WindowTest;

TEST_F(WindowStart, ShowsTheFirstPageWithTheCursorAfterThePrompt) {
    // The same program with the null window, closed once its prompt shows,
    // leaves the page the window must show.
    const HeadlessPage expected = headless_page("wait ?\nclose\n");
    ASSERT_EQ(expected.status, exited_with(0)) << expected.errors;
    ASSERT_FALSE(expected.rows.empty());
    ASSERT_EQ(expected.rows.back(), "?") << "the page ends with the \"? \" prompt";

    ProgramRun program(display());
    const XWindow window = program.find_window();
    EXPECT_EQ(window_size(window), (Size{screen_width, screen_height}));
    const ScreenWait seen = wait_for_screen(window, [&](const ScreenText& screen) {
        return screen.trimmed_rows() == expected.rows && screen.cursor.has_value();
    });
    ASSERT_TRUE(seen.found) << seen << "expected rows:\n"
                            << ::testing::PrintToString(expected.rows);
    const Cell after_prompt{static_cast<int>(expected.rows.size()) - 1, 2};
    EXPECT_EQ(seen.screen.cursor, after_prompt) << seen;
    EXPECT_TRUE(seen.screen.unmatched.empty()) << seen;
    EXPECT_EQ(seen.screen.foreign_pixels, 0) << seen;
}

TEST_F(WindowStart, EndsWithStatusOneWhenNoDisplayOpens) {
    ProgramRun program(unused_display());
    EXPECT_EQ(program.wait_exit(30s), exited_with(1)) << program.output();
}

TEST_F(WindowStart, EndsWithStatusZeroOnACloseRequestAtThePrompt) {
    ProgramRun program(display());
    const XWindow window = program.find_window();
    const ScreenWait prompt = wait_for_cursor(window, 10s);
    ASSERT_TRUE(prompt.found) << prompt;
    request_close(window);
    EXPECT_EQ(program.wait_exit(60s), exited_with(0)) << program.output();
}

}  // namespace
}  // namespace plyswap::window_test
