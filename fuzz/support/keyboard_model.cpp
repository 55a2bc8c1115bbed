/*
 * Takes an event through a fixed order of steps: modifiers, key releases, special keys, pausing,
 * resuming and the presentation switch. It gives true only for an event that none of the returning
 * steps has used up. The fields carry the state from call to call, and report_lock_states may
 * replace the locks or start a pause between two events.
 */
#include "support/keyboard_model.h"

namespace plyswap::fuzz {

using platform::KeyEvent;
using platform::SpecialKey;

bool KeyboardModel::handle(const KeyEvent& event) {
    if (event.has_modifiers) {
        held = event.modifiers;
    }
    if (event.kind == KeyEvent::Kind::key_up) {
        // A release clears only the modifier it names, and returning here means that it never ends
        // a pause.
        held.shift = held.shift && event.key != SpecialKey::shift;
        held.ctrl = held.ctrl && event.key != SpecialKey::ctrl;
        held.alt = held.alt && event.key != SpecialKey::alt;
        return false;
    }
    bool pauses = false;
    if (event.kind == KeyEvent::Kind::special) {
        switch (event.key) {
            case SpecialKey::break_key:
                // Returns before the pause steps, so a pause in force stays in force.
                end_request = true;
                return false;
            case SpecialKey::pause:
                pauses = true;
                break;
            case SpecialKey::shift:
                held.shift = true;
                break;
            case SpecialKey::ctrl:
                held.ctrl = true;
                break;
            case SpecialKey::alt:
                held.alt = true;
                break;
            case SpecialKey::caps_lock:
                locks.caps_lock = !locks.caps_lock;
                break;
            case SpecialKey::scroll_lock:
                locks.scroll_lock = !locks.scroll_lock;
                break;
            case SpecialKey::num_lock:
                locks.num_lock = !locks.num_lock;
                // The lock has just been toggled, so only switching it on with Ctrl held pauses.
                pauses = locks.num_lock && held.ctrl;
                break;
            default:
                break;
        }
    }
    // Comes before the resuming step, so a second Pause keeps the program suspended.
    if (pauses) {
        suspended = true;
        return false;
    }
    // Shift or a lock key ends a pause too, and has already changed held or locks above.
    if (suspended) {
        suspended = false;  // the key that ends a pause does nothing else
        return false;
    }
    if (event.kind == KeyEvent::Kind::character && event.code == 13 && held.alt) {
        ++presentations;
        return false;
    }
    return true;
}

void KeyboardModel::report_lock_states(platform::LockStates present) {
    // Needs the old Num Lock state, so it is worked out before locks is replaced. When handle has
    // already followed the key, the report shows no change and starts no pause.
    const bool switched_on = !locks.num_lock && present.num_lock;
    locks = present;
    if (switched_on && held.ctrl) {
        suspended = true;
    }
}

}  // namespace plyswap::fuzz
