// Key translation: key-down events from the window become key entries in the
// keyboard buffer, after the key table and the present modifiers. Ctrl+Break
// ends the program, Pause (or Num Lock switching on with Ctrl held) suspends
// it, and Alt+Enter switches the window's presentation; none of them reaches
// the buffer. Runs on the window thread.
#pragma once

#include <atomic>
#include <functional>
#include <utility>

#include "console/key_event.h"
#include "console/keyboard_buffer.h"
#include "files/run_control.h"
#include "files/runtime.h"
#include "values/text.h"

namespace plyswap::console {

class Keyboard {
public:
    Keyboard(files::RunControl& flags, KeyboardBuffer& buffer,
             std::function<void()> next_presentation)
        : flags_(flags), buffer_(buffer), next_presentation_(std::move(next_presentation)) {}

    // Start-up: the present modifier keys and lock states from the system.
    void set_modifiers(Modifiers present);
    void set_lock_states(LockStates present);
    // The present lock states, as the display thread sees them change; Num
    // Lock switching on with Ctrl held pauses.
    void report_lock_states(LockStates present);

    // One event from the window, of any kind.
    void handle(const KeyEvent& event);
    void key_down(const KeyEvent& event);
    void key_up(const KeyEvent& event);

    Modifiers modifiers() const;
    LockStates lock_states() const;

private:
    void pause();
    // Follows a modifier or lock key going down; true when it pauses.
    bool track_key_down(SpecialKey key);

    files::RunControl& flags_;
    KeyboardBuffer& buffer_;
    std::function<void()> next_presentation_;
    // Written on the window thread; the lock states also on the display
    // thread, which reads Ctrl too, so each is a word of its own.
    std::atomic<bool> shift_{false};
    std::atomic<bool> ctrl_{false};
    std::atomic<bool> alt_{false};
    std::atomic<bool> caps_lock_{false};
    std::atomic<bool> num_lock_{false};
    std::atomic<bool> scroll_lock_{false};
};

// Takes one key without waiting: the empty text when none waits (or an error
// is pending), a one-byte text for a character code, or 0x00 and the scan
// code for an extended key. Yields the processor first.
values::TextString read_key(KeyboardBuffer& buffer, files::Runtime& runtime);

}  // namespace plyswap::console
