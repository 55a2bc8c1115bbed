#include "window/support/dialogs.h"

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "window/support/keys.h"
#include "window/support/screen.h"
#include "window/support/window_watch.h"

namespace plyswap::window_test {

namespace {

using Clock = std::chrono::steady_clock;

// Shorter runs, such as the strokes of a letter, are not taken for part of a button. A run of
// exactly 24 pixels counts.
constexpr int least_button_width = 24;

milliseconds left_until(Clock::time_point deadline) {
    return std::max(milliseconds(0),
                    std::chrono::duration_cast<milliseconds>(deadline - Clock::now()));
}

// Runs of pixels of row `y` that differ from `background`, at least
// least_button_width long, as [first, last] pairs.
std::vector<std::pair<int, int>> long_runs(const Picture& picture, int y, Rgb background) {
    std::vector<std::pair<int, int>> runs;
    int start = -1;
    // Goes one step past the last column, where `lit` is forced to false, so that a run touching
    // the right edge is closed and recorded too.
    for (int x = 0; x <= picture.width; ++x) {
        const bool lit = x < picture.width && !(picture.at(x, y) == background);
        if (lit && start < 0) {
            start = x;
        } else if (!lit && start >= 0) {
            if (x - start >= least_button_width) {
                // `x` is already one past the run. Pixels 10 to 40 lit end at x = 41, give a
                // length of 31 and are stored as [10, 40].
                runs.emplace_back(start, x - 1);
            }
            start = -1;
        }
    }
    return runs;
}

}  // namespace

std::vector<XWindow> windows_titled(const std::string& display, const std::string& title) {
    return shown_windows_among(display, [&] {
        const std::string tree = checked_output({"xwininfo", "-root", "-tree"}, display);
        // Lines such as:      0x200002 "Unhandled Error #76": ()  200x112+540+304  +540+304
        static const std::regex line_form(R"re(^\s*(0x[0-9a-fA-F]+) "(.*)": \()re");
        std::vector<unsigned long> ids;
        std::istringstream lines(tree);
        for (std::string line; std::getline(lines, line);) {
            std::smatch match;
            if (std::regex_search(line, match, line_form) &&
                match[2].str().find(title) != std::string::npos) {
                ids.push_back(std::stoul(match[1].str(), nullptr, 16));
            }
        }
        return ids;
    });
}

// The status is not checked: this text goes into failure messages, where a second exception would
// hide the first failure.
std::string window_tree(const std::string& display) {
    return run_command({"xwininfo", "-root", "-tree"}, display).out;
}

std::optional<XWindow> wait_for_dialog(const std::string& display, const std::string& title,
                                       milliseconds within) {
    std::vector<XWindow> found;
    poll_until(
        [&] {
            found = windows_titled(display, title);
            return found.size() == 1;
        },
        within, milliseconds(100));
    // `found` still holds the last poll's result. Several matches count as a failure just as none
    // does, since the caller could not tell which box is meant.
    if (found.size() != 1) {
        return std::nullopt;
    }
    return found.front();
}

bool wait_for_no_dialog(const std::string& display, const std::string& title, milliseconds within) {
    return poll_until([&] { return windows_titled(display, title).empty(); }, within,
                      milliseconds(100));
}

std::vector<Point> dialog_buttons(const XWindow& box) {
    const Picture picture = screenshot(box);
    const Rgb background = picture.at(0, 0);
    // The buttons sit below the text, in one band of rows that hold long
    // runs: found from the bottom up. A button may stand out a little more
    // than the others (the default one has a frame around it), so each
    // button is the union of the runs that overlap it over the whole band.
    struct Span {
        int first, last, top, bottom;
    };
    std::vector<Span> spans;
    int y = picture.height - 1;
    // Skips the bottom margin of the box. If no row has a long run, y ends at -1, the next loop
    // does not run and `spans` stays empty.
    while (y >= 0 && long_runs(picture, y, background).empty()) {
        --y;
    }
    for (; y >= 0; --y) {
        const auto runs = long_runs(picture, y, background);
        if (runs.empty()) {
            // The first row without a long run ends the button band, which keeps the text above it
            // out of the result.
            break;
        }
        for (const auto& [first, last] : runs) {
            Span* joined = nullptr;
            for (Span& span : spans) {
                // Both ends are inclusive, so runs [10, 50] and [50, 80] overlap by the one column
                // they share.
                if (first <= span.last && last >= span.first) {
                    joined = &span;
                }
            }
            if (joined == nullptr) {
                spans.push_back({first, last, y, y});
            } else {
                joined->first = std::min(joined->first, first);
                joined->last = std::max(joined->last, last);
                // Rows are visited upwards, so the current row is the highest so far; `bottom`
                // keeps the row where the span began.
                joined->top = y;
            }
        }
    }
    if (spans.empty()) {
        throw std::runtime_error("no buttons in the box's picture");
    }
    // Spans are in the order they were met from the bottom up, so a button whose frame reaches
    // lower comes first wherever it stands. Sorting by left edge gives the left-to-right numbering
    // callers use.
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.first < b.first; });
    std::vector<Point> centres;
    for (const Span& span : spans) {
        // A button over columns 20 to 79 and rows 60 to 83 gives the point (49, 71), relative to
        // the box's own corner.
        centres.push_back({(span.first + span.last) / 2, (span.top + span.bottom) / 2});
    }
    return centres;
}

std::vector<Point> dialog_buttons_within(const XWindow& box, std::size_t count,
                                         milliseconds within) {
    std::vector<Point> buttons;
    std::string last = "no screenshot";
    bool gone = false;
    const bool found = poll_until(
        [&] {
            try {
                buttons = dialog_buttons(box);
                last = std::to_string(buttons.size()) + " buttons";
            } catch (const std::exception& error) {
                buttons.clear();
                last = error.what();
                // A box gone will not be drawn: no need to wait for it.
                gone = !window_watch(box.display).stands(box);
            }
            return buttons.size() == count || gone;
        },
        within, milliseconds(100));
    if (!found || gone) {
        throw std::runtime_error("wanted " + std::to_string(count) + " buttons in box " +
                                 box.describe() + ", found " + last);
    }
    return buttons;
}

bool answer_dialog(const XWindow& box, int button, std::size_t count, milliseconds within) {
    if (box.life == 0) {
        throw std::logic_error("box " + box.hex_id() + " was not found through the window watch");
    }
    WindowWatch& watch = window_watch(box.display);
    const Clock::time_point deadline = Clock::now() + within;
    // Bounded, and not checked: a focus on a window gone waits for nothing.
    const milliseconds attempt(5000);
    // How long an answer is given to take before it is given again.
    const milliseconds answer_time(2000);
    if (button < 0) {
        // The server reports the keys it delivers to the box: Return is
        // pressed again only while no press and release of it has reached
        // this box. A box given no answer does not go, so its id names it
        // still when the Return is given again: no box shown after it, with
        // its id, takes a Return meant for it.
        if (!watch.watch_keys(box)) {
            return true;
        }
        for (;;) {
            if (!watch.shown(box)) {
                return true;
            }
            run_command({"xdotool", "windowfocus", "--sync", box.hex_id(), "key", "Return"},
                        box.display, attempt);
            if (watch.wait_for_key_delivered(box, XK_Return,
                                             std::min(answer_time, left_until(deadline)))) {
                return watch.wait_until_not_shown(box, left_until(deadline));
            }
            if (left_until(deadline) == milliseconds(0)) {
                return !watch.shown(box);
            }
        }
    }
    if (!watch.shown(box)) {
        return true;
    }
    const std::vector<Point> buttons = dialog_buttons_within(box, count, within);
    if (static_cast<std::size_t>(button) >= buttons.size()) {
        throw std::invalid_argument("no button " + std::to_string(button));
    }
    const Point at = buttons[static_cast<std::size_t>(button)];
    // A click's delivery is not reported to other clients: it is given again
    // after a while, and only while this box still stands. The box only goes
    // on an answer, so one given again can only reach another box of the
    // same id if the box took the last one later than that while.
    for (;;) {
        if (!watch.shown(box)) {
            return true;
        }
        run_command({"xdotool", "mousemove", "--window", box.hex_id(), std::to_string(at.x),
                     std::to_string(at.y), "click", "1"},
                    box.display, attempt);
        if (watch.wait_until_not_shown(box, std::min(answer_time, left_until(deadline)))) {
            return true;
        }
        if (left_until(deadline) == milliseconds(0)) {
            return false;
        }
    }
}

}  // namespace plyswap::window_test
