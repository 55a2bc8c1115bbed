// Which window an X window id names now. A connection of the test process
// to the test's X server, open from the server's start, takes the server's
// reports of every top-level window (a child of the root: every window the
// programs under test make, as no window manager runs) being made, mapped,
// unmapped and destroyed, and numbers each window made: its life. The
// server reports these on one connection in the order it did them, and a
// round trip made now brings every report of what it did before, so the
// watch knows which life stands under an id at any moment.
//
// The X tools (xwininfo, xdotool, import) name windows by id alone. What
// they tell of an id is known to be of one life when that life stood under
// the id both before the tool started and after it ended: see
// shown_windows_among and require_standing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "window/support/command.h"
#include "window/support/x_window.h"

namespace plyswap::window_test {

class WindowWatch {
public:
    // Connects to `display` and starts taking its reports; the windows
    // already there are given lives at once. Throws std::runtime_error when
    // the display cannot be opened. Opened by the test's XvfbServer as soon
    // as the server answers, and closed before the server is ended: a lost
    // connection would end the test process, as Xlib does.
    explicit WindowWatch(const std::string& display);
    ~WindowWatch();
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    const std::string& display() const { return display_; }

    struct TopLevel {
        std::uint64_t life = 0;
        bool mapped = false;
    };
    // The top-level windows standing now, by id.
    std::map<unsigned long, TopLevel> windows();

    // Whether the life of `window` still stands under its id; and whether it
    // also is mapped (shown: a top-level window is viewable once mapped).
    bool stands(const XWindow& window);
    bool shown(const XWindow& window);

    // Waits on the server's reports, up to `within`, until `window` is no
    // longer shown (unmapped, destroyed, or its id taken by a new window);
    // whether that happened.
    bool wait_until_not_shown(const XWindow& window, milliseconds within);

    // Starts taking the server's reports of the keys it delivers to
    // `window` (any number of clients may take a window's key events, its
    // own client keeps getting them). False when that life no longer stands.
    bool watch_keys(const XWindow& window);
    // Waits up to `within` until a press and then a release of the key of
    // `keysym` (an X keysym, such as 0xff0d for Return) have been delivered
    // to `window` since watch_keys, or the window is no longer shown;
    // whether the key was delivered.
    bool wait_for_key_delivered(const XWindow& window, unsigned long keysym, milliseconds within);

private:
    struct State;  // the connection and what its reports told, behind a lock
    std::string display_;
    std::unique_ptr<State> state_;
};

// The watch of the test X server on `display`. Throws std::logic_error when
// no test server runs there.
WindowWatch& window_watch(const std::string& display);

// Runs `list`, which names windows of `display` by id through another X
// client (xwininfo, xdotool), and returns the ids it named whose window was
// one and the same shown top-level window from before `list` ran to after
// it: what `list` found out of the id belongs to that window. Ids of windows
// the watch does not know as top-level ones are left out.
std::vector<XWindow> shown_windows_among(const std::string& display,
                                         const std::function<std::vector<unsigned long>()>& list);

// Throws std::runtime_error, saying what was being `done`, unless the life
// of `window` still stands under its id; std::logic_error when `window` was
// never found through the watch. Called before a tool acts on a window by
// id, and after a tool that read it, so that what the tool did or read
// belongs to this window and not to one that has taken its id.
void require_standing(const XWindow& window, const std::string& done);

}  // namespace plyswap::window_test
