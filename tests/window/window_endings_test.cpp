// The ways a run ends early or holds: the close box at the prompt and at the
// final wait, Ctrl+Break, and Pause (the key, or Num Lock switched on with
// Ctrl held), which freezes the window's picture until the next key and
// takes that key.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/x11_keys.h"
#include "support/temp_folder.h"
#include "window/support/blink_clock.h"
#include "window/support/display_env.h"
#include "window/support/keys.h"
#include "window/support/program_run.h"
#include "window/support/prompts.h"
#include "window/support/screen.h"
#include "window/support/window_test.h"

namespace plyswap::window_test {
namespace {

using namespace std::chrono_literals;
using platform::LockStates;
using plyswap::testing::TempFolder;

using WindowEndings = WindowTest;

// Endings are awaited with a generous bound: it only catches a program that
// does not end at all.
constexpr auto ends_within = 60s;

TEST_F(WindowEndings, CloseBoxEndsTheRunAtThePromptAndAtTheFinalWait) {
    for (const bool at_final_wait : {false, true}) {
        SCOPED_TRACE(at_final_wait ? "at the final wait" : "at the prompt");
        const TempFolder folder;
        ProgramRun program(display());
        const XWindow window = program.find_window();
        if (at_final_wait) {
            ASSERT_NO_FATAL_FAILURE(convert_to_final_wait(window, folder.path()));
        } else {
            ASSERT_TRUE(wait_for_cursor(window).found);
        }
        request_close(window);
        EXPECT_EQ(program.wait_exit(ends_within), exited_with(0)) << program.output();
    }
}

TEST_F(WindowEndings, CtrlBreakEndsTheRun) {
    ProgramRun program(display());
    const XWindow window = program.find_window();
    ASSERT_TRUE(wait_for_cursor(window).found);
    type_text(window, "abc");
    press_keys(window, {"ctrl+Pause"});
    EXPECT_EQ(program.wait_exit(ends_within), exited_with(0)) << program.output();
}

// Unpaused, the cursor at the prompt comes and goes with every blink phase;
// paused, the picture stays exactly as it is while the clock's cursor
// changes several times. The pause takes a moment to arrive, so the still
// span may start a little late.
void expect_picture_held(const XWindow& window, BlinkClock& clock) {
    const StillWatch watch = watch_until_still(window, clock);
    EXPECT_TRUE(watch.held) << "the picture kept changing; last:\n" << watch.last;
}

// The keyboard's lock lights as the program's own X11 layer reads them.
LockStates lights(const std::string& display) {
    const DisplayFor here(display);
    platform::gui::X11Keys keys;
    return keys.lock_states();
}

struct PauseWay {
    const char* name;
    // Holds the program; returns once the picture has been seen held.
    void (*pause)(const XWindow& window, BlinkClock& clock);
};

void PrintTo(const PauseWay& way, std::ostream* out) {
    *out << way.name;
}

class PausedWindow : public WindowTest, public ::testing::WithParamInterface<PauseWay> {};

TEST_P(PausedWindow, FreezesThePictureUntilTheNextKeyWhichItTakes) {
    ProgramRun program(display());
    const XWindow window = program.find_window();
    BlinkClock clock(display());
    ASSERT_TRUE(wait_for_cursor(window).found);
    type_text(window, "ab");
    ASSERT_TRUE(wait_for_text(window, "? ab").found);
    GetParam().pause(window, clock);

    // The next key ends the pause and types nothing; the one after it types.
    press_keys(window, {"x"});
    type_text(window, "c");
    const ScreenWait typed = wait_for_screen(window, [](const ScreenText& screen) {
        const auto rows = screen.trimmed_rows();
        return rows.back() == "? abc";
    });
    EXPECT_TRUE(typed.found) << typed;
    // The picture moves again: the cursor blinks.
    EXPECT_TRUE(wait_for_screen(window, [](const ScreenText& s) { return !s.cursor; }).found);
    EXPECT_TRUE(wait_for_cursor(window).found);
    request_close(window);
    EXPECT_EQ(program.wait_exit(ends_within), exited_with(0)) << program.output();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PausedWindow,
    ::testing::Values(PauseWay{"PauseKey",
                               [](const XWindow& window, BlinkClock& clock) {
                                   press_keys(window, {"Pause"});
                                   expect_picture_held(window, clock);
                               }},
                      // Num Lock switching on while Ctrl is held, both pressed and let go
                      // at once: the press itself pauses, whenever the lights are read.
                      PauseWay{"CtrlNumLock", [](const XWindow& window, BlinkClock& clock) {
                                   if (lights(window.display).num_lock) {
                                       press_keys(window, {"Num_Lock"});
                                   }
                                   ASSERT_TRUE(poll_until(
                                       [&] { return !lights(window.display).num_lock; }, 60s));
                                   press_keys(window, {"ctrl+Num_Lock"});
                                   expect_picture_held(window, clock);
                                   EXPECT_TRUE(lights(window.display).num_lock);
                               }}));

}  // namespace
}  // namespace plyswap::window_test
