// The program's start and its earliest endings: the first page it shows in
// its window, how it ends without a display (saying so) and on a close
// request.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window/support/command.h"
#include "window/support/headless_page.h"
#include "window/support/keys.h"
#include "window/support/program_run.h"
#include "window/support/screen.h"
#include "window/support/window_test.h"
#include "window/support/xvfb_server.h"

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

TEST(WindowWithoutDisplay, EndsWithStatusOneSayingSoAndHowToRunIt) {
    struct Case {
        const char* name;
        std::string display;  // empty: DISPLAY is not set at all
    };
    const std::vector<Case> cases = {
        {"DISPLAY not set", ""},
        {"DISPLAY naming a display no server answers on", unused_display()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandResult run = run_command({PLYSWAP_PROGRAM}, c.display, 30s);
        ASSERT_FALSE(run.timed_out) << run.err;
        EXPECT_EQ(run.status, exited_with(1)) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_THAT(run.err, ::testing::StartsWith("plyswap: no X display (DISPLAY is not set or "
                                                   "cannot be opened).\n"));
        EXPECT_THAT(run.err,
                    ::testing::HasSubstr("Xvfb :1 -screen 0 1280x1024x24 & DISPLAY=:1 plyswap\n"));
        EXPECT_THAT(run.err, ::testing::HasSubstr("plyswap-headless"));
    }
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
