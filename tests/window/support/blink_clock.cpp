/*
 * Measures time by counting cursor changes in the window of a second program run, and uses that
 * count to judge another window. Both watchers read the watched window first and tick the clock
 * after it, from a polling loop without pauses. The count moves only when tick is called, so it is
 * compared as a difference from a remembered start.
 */
#include "window/support/blink_clock.h"

#include <stdexcept>

#include "window/support/keys.h"

namespace plyswap::window_test {

namespace {

// Where the clock's window stands: below and right of the 640x400 window at
// 0,0, inside the 1280x1024 test screen.
constexpr int clock_x = 640;
constexpr int clock_y = 600;

}  // namespace

BlinkClock::BlinkClock(const std::string& display)
    : program_(display), window_(program_.find_window()) {
    move(window_, clock_x, clock_y);
    const ScreenWait prompt = wait_for_cursor(window_, milliseconds(60000));
    if (!prompt.found) {
        throw std::runtime_error("the clock's program shows no cursor: " + program_.output());
    }
    cursor_shown_ = true;
}

int BlinkClock::tick() {
    try {
        const bool shown = read_window(window_).cursor.has_value();
        // Only the state at each reading is compared, so a cursor that goes and comes back between
        // two calls adds nothing.
        if (shown != cursor_shown_) {
            cursor_shown_ = shown;
            ++changes_;
        }
    } catch (const std::exception&) {
        // A screenshot that failed tells nothing; the next one will.
    }
    return changes_;
}

StillWatch watch_until_still(const XWindow& window, BlinkClock& clock, int changes,
                             milliseconds within) {
    StillWatch watch;
    std::optional<ScreenText> still;
    int span_start = clock.tick();
    watch.held = poll_until(
        [&] {
            try {
                watch.last = read_window(window);
            } catch (const std::exception&) {
                return false;
            }
            ++watch.screens;
            const int now = clock.tick();
            // The first screen read also starts a span. With `changes` at 4, a picture first seen
            // at count 7 is held once the count reaches 11.
            if (!still || watch.last.rows != still->rows || watch.last.cursor != still->cursor) {
                still = watch.last;
                span_start = now;
            }
            return now - span_start >= changes;
        },
        within, milliseconds(0));
    return watch;
}

bool stays(const XWindow& window, BlinkClock& clock,
           const std::function<bool(const ScreenText&)>& allowed, ScreenText& last, int changes,
           milliseconds within) {
    const int start = clock.tick();
    bool kept = true;
    const bool spanned = poll_until(
        [&] {
            try {
                last = read_window(window);
            } catch (const std::exception&) {
                return false;
            }
            if (!allowed(last)) {
                kept = false;
                // Returning true only stops the polling; `kept` carries the refusal.
                return true;
            }
            return clock.tick() - start >= changes;
        },
        within, milliseconds(0));
    // Running out of time gives false too, even if each screen read was allowed.
    return kept && spanned;
}

}  // namespace plyswap::window_test
