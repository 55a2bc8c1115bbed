// A clock that runs at the program's own pace: a second run of the program,
// waiting at its first prompt in a free corner of the screen, whose cursor
// blinks. A picture is taken as still, or a program as still waiting, once
// this cursor has been seen to change a given number of times meanwhile, so
// a loaded machine slows the clock as much as the program watched. No wall
// clock decides a result.
#pragma once

#include <functional>
#include <string>

#include "window/support/program_run.h"
#include "window/support/screen.h"
#include "window/support/x_window.h"

namespace plyswap::window_test {

class BlinkClock {
public:
    // Starts the second program and moves its window to the bottom right
    // of the screen, clear of the window at 0,0. Throws std::runtime_error
    // when it does not show its prompt.
    explicit BlinkClock(const std::string& display);

    // Reads the clock's window once; the number of times its cursor was seen
    // to come or go since the clock started.
    int tick();

private:
    ProgramRun program_;
    XWindow window_;
    bool cursor_shown_ = false;
    int changes_ = 0;
};

// Each blink phase lasts eight of the program's render passes; this many
// changes of the clock's cursor span at least three whole phases, longer
// than the cursor of a running program stays as it is.
inline constexpr int still_span_changes = 4;

// The outcome of watching a window with the clock.
struct StillWatch {
    bool held = false;  // the window stayed the same for the whole span
    ScreenText last;    // the last screen read
    int screens = 0;    // screens read
};

// Reads `window` again and again until it has shown the same picture (rows
// and cursor) while the clock's cursor changed `changes` times; a change of
// the picture starts the span again. Gives up after `within`, a bound on a
// hang only.
StillWatch watch_until_still(const XWindow& window, BlinkClock& clock,
                             int changes = still_span_changes,
                             milliseconds within = milliseconds(60000));

// Reads `window` while the clock's cursor changes `changes` times; false as
// soon as a screen fails `allowed` (the screen is then in `last`).
bool stays(const XWindow& window, BlinkClock& clock,
           const std::function<bool(const ScreenText&)>& allowed, ScreenText& last,
           int changes = still_span_changes, milliseconds within = milliseconds(60000));

}  // namespace plyswap::window_test
