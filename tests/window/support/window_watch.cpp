/*
 * Tells windows apart although the X server may hand a closed window's id out again: each
 * top-level window gets a life number when it appears, and id and life together name one window. A
 * WindowWatch has its own X connection, from which queued events update its maps; a query locks
 * the state, makes a round trip, applies the events and then answers. The constructor registers
 * the watch by display, and the free functions find it there. Key deliveries are noted only for
 * windows that watch_keys has accepted, so it must come before wait_for_key_delivered.
 */
#include "window/support/window_watch.h"

#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <mutex>
#include <set>
#include <stdexcept>

namespace plyswap::window_test {

namespace {

using Clock = std::chrono::steady_clock;

// A request of a watch about a window fails when the window went before the
// request reached the server; the watch's reports tell that anyway, so the
// error is counted rather than left to Xlib's own handler, which ends the
// process. Xlib has one error handler for the whole process: errors on any
// other connection go on to the handler there was before.
std::mutex error_mutex;
// An entry marks its connection as a watch's, and its value counts the errors there. The map is
// never deleted, so it stays usable while static objects are destroyed at exit.
std::map<Display*, int>& watch_errors() {
    static auto* errors = new std::map<Display*, int>;  // guarded by error_mutex
    return *errors;
}
int (*previous_error_handler)(Display*, XErrorEvent*) = nullptr;

// Xlib calls this from inside its own calls, such as XSync, so error_mutex must not be held around
// a request. The lock ends before the earlier handler is called, which therefore runs without it.
int count_watch_error(Display* connection, XErrorEvent* error) {
    {
        const std::lock_guard lock(error_mutex);
        const auto found = watch_errors().find(connection);
        if (found != watch_errors().end()) {
            ++found->second;
            return 0;
        }
    }
    return previous_error_handler != nullptr ? previous_error_handler(connection, error) : 0;
}

// The count only grows while the connection is open, so comparing it before and after a round trip
// shows whether a request in between failed.
int errors_on(Display* connection) {
    const std::lock_guard lock(error_mutex);
    return watch_errors()[connection];
}

std::mutex registry_mutex;
// The pointers do not own the watches: the constructor enters each one and the destructor takes it
// out.
std::map<std::string, WindowWatch*>& registry() {
    static auto* watches = new std::map<std::string, WindowWatch*>;  // guarded by registry_mutex
    return *watches;
}

}  // namespace

// These methods take no lock themselves; outside the constructor and destructor the caller must
// hold `mutex`.
struct WindowWatch::State {
    struct KeyNotes {
        // The life the notes belong to, so keys sent to an earlier window of the same id do not
        // count.
        std::uint64_t life = 0;
        std::set<unsigned> pressed;    // keycodes whose press came
        std::set<unsigned> delivered;  // keycodes whose release came after a press
    };

    std::mutex mutex;
    Display* connection = nullptr;
    Window root = 0;
    // Raised before use, so the first life is 1 and 0 is left to mean a window not found through a
    // watch.
    std::uint64_t last_life = 0;
    // The root's present children by id; closed windows are removed.
    std::map<unsigned long, TopLevel> top_levels;
    std::map<unsigned long, KeyNotes> keys;

    void take(const XEvent& event) {
        switch (event.type) {
            case CreateNotify:
                if (event.xcreatewindow.parent == root) {
                    // A reused id gets a new number: if it was life 3 and seven lives have been
                    // given since the start, it is now life 8. Windows are created unmapped, hence
                    // false.
                    top_levels[event.xcreatewindow.window] = {++last_life, false};
                    keys.erase(event.xcreatewindow.window);
                }
                break;
            case DestroyNotify:
                if (event.xdestroywindow.event == root) {
                    top_levels.erase(event.xdestroywindow.window);
                    keys.erase(event.xdestroywindow.window);
                }
                break;
            case MapNotify:
            case UnmapNotify: {
                const bool mapped = event.type == MapNotify;
                // Map and unmap reports have different structures in the XEvent union, so the
                // fields are read from the one that matches the type.
                const Window window = mapped ? event.xmap.window : event.xunmap.window;
                const Window reported_to = mapped ? event.xmap.event : event.xunmap.event;
                const auto found = top_levels.find(window);
                if (reported_to == root && found != top_levels.end()) {
                    found->second.mapped = mapped;
                }
                break;
            }
            case ReparentNotify:
                // Moved onto the root, a window starts a life as a top-level
                // one (its mapping is reported after); moved off, it ends one.
                if (event.xreparent.event == root) {
                    if (event.xreparent.parent == root) {
                        top_levels[event.xreparent.window] = {++last_life, false};
                    } else {
                        top_levels.erase(event.xreparent.window);
                    }
                    keys.erase(event.xreparent.window);
                }
                break;
            case KeyPress:
            case KeyRelease: {
                const auto notes = keys.find(event.xkey.window);
                const auto window = top_levels.find(event.xkey.window);
                // Keys count only for a window under watch whose present life is the one the notes
                // were made for.
                if (notes == keys.end() || window == top_levels.end() ||
                    notes->second.life != window->second.life) {
                    break;
                }
                if (event.type == KeyPress) {
                    notes->second.pressed.insert(event.xkey.keycode);
                } else if (notes->second.pressed.count(event.xkey.keycode) != 0) {
                    notes->second.delivered.insert(event.xkey.keycode);
                }
                break;
            }
            default:
                break;
        }
    }

    void take_reports() {
        // XNextEvent blocks on an empty queue; XPending flushes requests and reads what has come
        // without waiting.
        while (XPending(connection) > 0) {
            XEvent event;
            XNextEvent(connection, &event);
            take(event);
        }
    }

    // After the round trip, every report of what the server did before it
    // has come.
    void sync_and_take_reports() {
        // False keeps the queued events; True would discard the very reports wanted here.
        XSync(connection, False);
        take_reports();
    }

    bool stands(const XWindow& window) const {
        const auto found = top_levels.find(window.id);
        return window.life != 0 && found != top_levels.end() && found->second.life == window.life;
    }

    bool shown(const XWindow& window) const {
        return stands(window) && top_levels.at(window.id).mapped;
    }

    // Waits on the connection's reports until `done` holds or `within` has
    // passed; whether `done` held.
    bool wait(const std::function<bool()>& done, milliseconds within) {
        const Clock::time_point deadline = Clock::now() + within;
        sync_and_take_reports();
        // `done` is tested before the time left, so it is tested at least once even for a zero
        // wait, and a report taken just at the deadline still counts.
        for (;;) {
            if (done()) {
                return true;
            }
            const auto left =
                std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                return false;
            }
            // poll sees only the socket, not events Xlib has already queued, so the queue must be
            // emptied before each poll, as take_reports does.
            pollfd ready{ConnectionNumber(connection), POLLIN, 0};
            // poll takes an int of milliseconds, so longer waits are done in pieces. An
            // interrupted poll goes round again with the time left worked out anew.
            if (::poll(&ready, 1, static_cast<int>(std::min<long long>(left, INT_MAX))) < 0 &&
                errno != EINTR) {
                throw std::runtime_error("poll on the window watch's connection failed");
            }
            take_reports();
        }
    }
};

WindowWatch::WindowWatch(const std::string& display)
    : display_(display), state_(std::make_unique<State>()) {
    static std::once_flag handler_set;
    // Done once for the process: a second call would save count_watch_error as its own
    // predecessor, and errors on other connections would recurse without end.
    std::call_once(handler_set,
                   [] { previous_error_handler = XSetErrorHandler(count_watch_error); });
    State& state = *state_;
    state.connection = XOpenDisplay(display.c_str());
    if (state.connection == nullptr) {
        throw std::runtime_error("the window watch cannot open display " + display);
    }
    {
        const std::lock_guard lock(error_mutex);
        // Entered before the first request, as an error on a connection not in the map goes to the
        // previous handler.
        watch_errors()[state.connection] = 0;
    }
    state.root = DefaultRootWindow(state.connection);
    // Selected before the tree is read, so a window created in between is in the reports, in the
    // tree or in both, but not missed.
    XSelectInput(state.connection, state.root, SubstructureNotifyMask);
    // Windows there before the reports began: those the tree holds that no
    // report (of a window made after the selection) brought in.
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(state.connection, state.root, &root, &parent, &children, &count) != 0) {
        // Creation reports that came ahead of the tree's reply are applied first, so the count
        // check below does not give those windows a second life.
        state.take_reports();
        for (unsigned i = 0; i < count; ++i) {
            if (state.top_levels.count(children[i]) == 0) {
                XWindowAttributes attributes;
                // For a window gone since the tree was read, the request fails, the error is
                // counted and the window is entered as unmapped until its destruction report
                // removes it.
                const bool mapped =
                    XGetWindowAttributes(state.connection, children[i], &attributes) != 0 &&
                    attributes.map_state != IsUnmapped;
                state.top_levels[children[i]] = {++state.last_life, mapped};
            }
        }
        XFree(children);
    }
    // A window gone meanwhile is reported after the tree.
    state.sync_and_take_reports();
    const std::lock_guard lock(registry_mutex);
    // Registered last, so window_watch cannot find a watch whose first list of windows is
    // incomplete.
    registry()[display_] = this;
}

WindowWatch::~WindowWatch() {
    {
        // Taken out first, so no later lookup finds a watch being destroyed. References handed out
        // earlier must no longer be in use.
        const std::lock_guard lock(registry_mutex);
        registry().erase(display_);
    }
    // Closed while the connection is still in watch_errors, so errors that arrive during the
    // closing are counted, and without error_mutex, which the handler needs.
    XCloseDisplay(state_->connection);
    const std::lock_guard lock(error_mutex);
    watch_errors().erase(state_->connection);
}

std::map<unsigned long, WindowWatch::TopLevel> WindowWatch::windows() {
    const std::lock_guard lock(state_->mutex);
    state_->sync_and_take_reports();
    // A copy, so callers can compare two moments without holding the lock.
    return state_->top_levels;
}

bool WindowWatch::stands(const XWindow& window) {
    const std::lock_guard lock(state_->mutex);
    state_->sync_and_take_reports();
    return state_->stands(window);
}

bool WindowWatch::shown(const XWindow& window) {
    const std::lock_guard lock(state_->mutex);
    state_->sync_and_take_reports();
    return state_->shown(window);
}

// Unmapped, destroyed and replaced by a newer window of the same id all count as not shown.
bool WindowWatch::wait_until_not_shown(const XWindow& window, milliseconds within) {
    const std::lock_guard lock(state_->mutex);
    return state_->wait([&] { return !state_->shown(window); }, within);
}

// True once key events on this life are being noted. A repeated call starts the notes afresh,
// forgetting keys delivered before it.
bool WindowWatch::watch_keys(const XWindow& window) {
    State& state = *state_;
    const std::lock_guard lock(state.mutex);
    state.sync_and_take_reports();
    if (!state.stands(window)) {
        return false;
    }
    // Noted before the selection, so that no key delivered after it is
    // missed; the selection reaches whatever window the id names when the
    // server takes it, so the life is looked at again after it.
    state.keys[window.id] = {window.life, {}, {}};
    const int errors = errors_on(state.connection);
    // Several clients may select key events on one window, so the program still gets its own. The
    // request is only queued here; a failure shows after the next round trip.
    XSelectInput(state.connection, window.id, KeyPressMask | KeyReleaseMask);
    state.sync_and_take_reports();
    // A new error means the id named no window; a changed life means the selection may have
    // reached another one. Either way the notes are dropped.
    if (errors_on(state.connection) != errors || !state.stands(window)) {
        state.keys.erase(window.id);
        return false;
    }
    return true;
}

bool WindowWatch::wait_for_key_delivered(const XWindow& window, unsigned long keysym,
                                         milliseconds within) {
    State& state = *state_;
    const std::lock_guard lock(state.mutex);
    // Events carry keycodes, so the keysym is turned into its key: two symbols on one key, such as
    // a letter and its capital, are not told apart.
    const unsigned keycode = XKeysymToKeycode(state.connection, keysym);
    if (keycode == 0) {
        throw std::invalid_argument("no key gives keysym " + std::to_string(keysym));
    }
    const auto delivered = [&] {
        const auto notes = state.keys.find(window.id);
        return notes != state.keys.end() && notes->second.life == window.life &&
               notes->second.delivered.count(keycode) != 0;
    };
    // The wait also ends when the window is no longer shown, so its result does not say whether
    // the key came; that is asked again below. Unmapping keeps the notes, but destruction erases
    // them and gives false.
    state.wait([&] { return delivered() || !state.shown(window); }, within);
    return delivered();
}

// The reference does not keep the watch alive; it is good only until the watch is destroyed.
WindowWatch& window_watch(const std::string& display) {
    const std::lock_guard lock(registry_mutex);
    const auto found = registry().find(display);
    if (found == registry().end()) {
        throw std::logic_error("no window watch on display " + display +
                               ": windows are looked for only on the test's X server");
    }
    return *found->second;
}

// Keeps the ids that named the same window before and after `list` ran, so whatever `list` learned
// was about that life. The order of `list` is kept.
std::vector<XWindow> shown_windows_among(const std::string& display,
                                         const std::function<std::vector<unsigned long>()>& list) {
    WindowWatch& watch = window_watch(display);
    const auto before = watch.windows();
    const std::vector<unsigned long> ids = list();
    const auto after = watch.windows();
    std::vector<XWindow> found;
    for (const unsigned long id : ids) {
        const auto then = before.find(id);
        const auto now = after.find(id);
        // An id with life 3 before and life 4 after is dropped, as is a window that appeared in
        // between; a caller that polls can find the latter next time. Being mapped is judged by
        // the later snapshot alone.
        if (then == before.end() || now == after.end() || then->second.life != now->second.life ||
            !now->second.mapped) {
            continue;
        }
        XWindow window{display, id, now->second.life};
        // An id listed twice gives one window.
        if (std::find(found.begin(), found.end(), window) == found.end()) {
            found.push_back(window);
        }
    }
    return found;
}

void require_standing(const XWindow& window, const std::string& done) {
    // Life 0 is a mistake in the test's code rather than a window that went away, hence
    // logic_error and not runtime_error. `done` only names the moment in the message.
    if (window.life == 0) {
        throw std::logic_error("window " + window.hex_id() +
                               " was not found through the window watch (" + done + ")");
    }
    if (!window_watch(window.display).stands(window)) {
        throw std::runtime_error("window " + window.describe() +
                                 " no longer stands: its id is gone or names a newer window (" +
                                 done + ")");
    }
}

}  // namespace plyswap::window_test
