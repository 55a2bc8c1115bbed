// The cursor: it blinks while a prompt waits for a name and is not drawn
// anywhere else.
#include <gtest/gtest.h>

#include "support/temp_folder.h"
#include "window/support/blink_clock.h"
#include "window/support/keys.h"
#include "window/support/program_run.h"
#include "window/support/prompts.h"
#include "window/support/screen.h"
#include "window/support/window_test.h"

namespace plyswap::window_test {
namespace {

using namespace std::chrono_literals;
using plyswap::testing::TempFolder;

using WindowCursor = WindowTest;

bool shows_cursor(const ScreenText& screen) {
    return screen.cursor.has_value();
}
bool hides_cursor(const ScreenText& screen) {
    return !screen.cursor.has_value();
}

TEST_F(WindowCursor, BlinksAtThePromptAndIsNotDrawnElsewhere) {
    ProgramRun program(display());
    const XWindow window = program.find_window();
    // At the prompt it comes and goes, after "? " on the last row shown.
    for (const auto& wanted : {shows_cursor, hides_cursor, shows_cursor, hides_cursor}) {
        const ScreenWait seen = wait_for_screen(window, wanted, 60s);
        ASSERT_TRUE(seen.found) << seen;
        ASSERT_TRUE(seen.screen.contains("ENTER BINARY PLY")) << seen;
    }
    const ScreenWait on = wait_for_cursor(window);
    ASSERT_TRUE(on.found) << on;
    EXPECT_EQ(on.screen.trimmed(on.screen.cursor->row), "?");
    EXPECT_EQ(on.screen.cursor->column, 2);

    // Once the prompts are answered no cursor is drawn: watched at the final
    // wait while a second program's cursor blinks on and off several times.
    const TempFolder folder;
    ASSERT_NO_FATAL_FAILURE(convert_to_final_wait(window, folder.path()));
    BlinkClock clock(display());
    ScreenText last;
    EXPECT_TRUE(stays(window, clock, hides_cursor, last)) << last;
    press_keys(window, {"Return"});
    EXPECT_EQ(program.wait_exit(60s), exited_with(0)) << program.output();
}

}  // namespace
}  // namespace plyswap::window_test
