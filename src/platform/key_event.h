// Keyboard events as the window delivers them, in the console's own terms:
// character events carry a code 0 to 255, special-key events one of the
// console's own key numbers. Window-system key codes never get past the
// window layer's one translation function.
#pragma once

#include <cstdint>

namespace plyswap::platform {

enum class SpecialKey : std::uint8_t {
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
    left,
    right,
    up,
    down,
    home,
    end,
    page_up,
    page_down,
    insert,
    delete_key,
    num_lock,
    caps_lock,
    scroll_lock,
    shift,
    ctrl,
    alt,
    pause,      // the Pause key
    break_key,  // what the system reports for Ctrl+Break
    other,      // a key that types nothing (a lock key the window reports by its lights)
};

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

struct KeyEvent {
    enum class Kind : std::uint8_t { character, special, key_up };
    Kind kind = Kind::character;
    std::uint8_t code = 0;            // for character events
    SpecialKey key = SpecialKey::f1;  // for special and key-up events
    bool has_modifiers = false;       // the event carries the present modifiers
    Modifiers modifiers;

    static KeyEvent character(std::uint8_t code) { return {Kind::character, code, {}, false, {}}; }
    static KeyEvent special(SpecialKey key) { return {Kind::special, 0, key, false, {}}; }
    static KeyEvent up(SpecialKey key) { return {Kind::key_up, 0, key, false, {}}; }
    KeyEvent with(Modifiers present) const {
        KeyEvent event = *this;
        event.has_modifiers = true;
        event.modifiers = present;
        return event;
    }
};

struct LockStates {
    bool caps_lock = false;
    bool num_lock = false;
    bool scroll_lock = false;
    friend bool operator==(const LockStates&, const LockStates&) = default;
};

}  // namespace plyswap::platform
