// Our own thin layer over X11 beside the window library, on a display
// connection of its own: the present lock states and modifier keys, and the
// Pause, Ctrl+Break and Num Lock presses the window library does not report
// (or reports without telling which lock key it was). Used on the window
// thread only (Xlib connections are not shared between threads); the lock
// states it last read are kept for the display thread in atomics.
//
// Num Lock is reported as a key press with the modifiers held at that moment,
// so Ctrl+Num Lock pauses however quickly Ctrl is let go. Every press that
// changed the lights is delivered before the lights are published, so the
// display thread's lock check never sees a change before its key.
#pragma once

#include <atomic>
#include <functional>

#include "platform/key_event.h"

struct _XDisplay;

namespace plyswap::platform::gui {

class X11Keys {
public:
    // Opens the connection and reads the present states. Without a display
    // the states stay off and nothing is ever reported.
    X11Keys();
    ~X11Keys();
    X11Keys(const X11Keys&) = delete;
    X11Keys& operator=(const X11Keys&) = delete;

    bool connected() const { return display_ != nullptr; }
    Modifiers modifiers_at_start() const { return start_modifiers_; }
    // The lock states as last read; any thread.
    LockStates lock_states() const;

    // Starts watching the key presses on this window.
    void watch(unsigned long window);
    // Delivers the key presses that arrived (Pause, Ctrl+Break and Num Lock
    // as special key events), then publishes the lights the last notice of a
    // change among them gave, for lock_states. Where the server sends no
    // such notices, the lights are asked for first.
    void poll(const std::function<void(const KeyEvent&)>& deliver);
    // Whether part of the window has had to be drawn again (uncovered,
    // mapped) since the last call.
    bool take_exposed();

private:
    // The lights as the server has them now; false when it cannot tell.
    bool read_lights(unsigned& state);
    void publish(unsigned state);

    _XDisplay* display_ = nullptr;
    Modifiers start_modifiers_;
    int caps_index_ = -1;
    int num_index_ = -1;
    int scroll_index_ = -1;
    // Some keymaps never light Scroll Lock: then its state follows its presses.
    bool scroll_light_seen_ = false;
    bool scroll_pressed_state_ = false;
    bool exposed_ = false;
    bool lights_by_notice_ = false;
    int xkb_event_base_ = -1;
    std::atomic<bool> caps_lock_{false};
    std::atomic<bool> num_lock_{false};
    std::atomic<bool> scroll_lock_{false};
};

}  // namespace plyswap::platform::gui
