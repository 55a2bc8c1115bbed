// Key translation: key-down events from the window become key entries in the
// keyboard buffer, after the key table and the present modifiers. Ctrl+Break
// ends the program, Pause (or Num Lock switching on with Ctrl held) suspends
// it, and Alt+Enter switches the window's presentation; none of them reaches
// the buffer.
//
// Locking: every public call takes the keyboard's own lock, so the modifier
// and lock states it keeps are plain values. Two threads call it: the window
// thread with key events, the display thread with the lock lights it reads.
// The buffer it fills is read by the program thread without any lock.
#pragma once

#include <functional>
#include <mutex>
#include <utility>

#include "console/keyboard_buffer.h"
#include "platform/key_event.h"
#include "runtime/run_control.h"

namespace plyswap::console {

class Keyboard {
public:
    Keyboard(runtime::RunControl& flags, KeyboardBuffer& buffer,
             std::function<void()> next_presentation)
        : flags_(flags), buffer_(buffer), next_presentation_(std::move(next_presentation)) {}

    // Start-up: the present modifier keys and lock states from the system.
    void set_modifiers(platform::Modifiers present);
    void set_lock_states(platform::LockStates present);
    // The present lock states, as the display thread sees them change; Num
    // Lock switching on with Ctrl held pauses.
    void report_lock_states(platform::LockStates present);

    // One event from the window, of any kind.
    void handle(const platform::KeyEvent& event);

    platform::Modifiers modifiers() const;
    platform::LockStates lock_states() const;

private:
    // The calls below run with the lock held.
    void key_down(const platform::KeyEvent& event);
    void key_up(const platform::KeyEvent& event);
    void pause();
    // Follows a modifier or lock key going down; true when it pauses.
    bool track_key_down(platform::SpecialKey key);

    runtime::RunControl& flags_;
    KeyboardBuffer& buffer_;
    std::function<void()> next_presentation_;
    mutable std::mutex lock_;
    platform::Modifiers held_;
    platform::LockStates locks_;
};

}  // namespace plyswap::console
