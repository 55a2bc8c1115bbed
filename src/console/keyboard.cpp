#include "console/keyboard.h"

#include <optional>

#include "console/key_table.h"

namespace plyswap::console {

using platform::KeyEvent;
using platform::LockStates;
using platform::Modifiers;
using platform::SpecialKey;

namespace {

constexpr std::uint8_t line_feed = 10;
constexpr std::uint8_t enter = 13;
constexpr std::uint8_t delete_code = 127;  // how the window delivers the Delete key

// Alt wins over Ctrl, Ctrl over Shift.
std::uint16_t column_value(const KeyRow& row, Modifiers held) {
    if (held.alt) {
        return row.alt;
    }
    if (held.ctrl) {
        return row.ctrl;
    }
    return held.shift ? row.shift : row.normal;
}

// The entry a key gives with the held modifiers; nothing when the
// combination types nothing.
std::optional<KeyEntry> entry_from_row(const KeyRow& row, Modifiers held) {
    const std::uint16_t value = column_value(row, held);
    if (value == 0) {
        return std::nullopt;
    }
    const auto high = static_cast<std::uint8_t>(value >> 8);
    if (high != 0) {
        return KeyEntry{0, high};
    }
    return KeyEntry{static_cast<std::uint8_t>(value), row.scan};
}

// With Ctrl held the window delivers control codes, not the keys pressed.
// Code 10 (Ctrl+Enter, and Ctrl+J, which the window cannot tell apart) is
// taken as Enter first, so that it reaches Enter's row; the other codes 1 to
// 26 go back to their letter, whose Ctrl column restores the code.
std::uint8_t undo_ctrl(std::uint8_t code, bool shift) {
    if (code == line_feed) {
        return enter;
    }
    if (code >= 1 && code <= 26) {
        return static_cast<std::uint8_t>((shift ? 'A' : 'a') + code - 1);
    }
    return code;
}

std::optional<KeyEntry> translate_special(SpecialKey key, Modifiers held) {
    const KeyRow* row = special_row(key);
    if (row == nullptr) {
        return std::nullopt;  // lock and modifier keys type nothing
    }
    return entry_from_row(*row, held);
}

std::optional<KeyEntry> translate_character(std::uint8_t code, Modifiers held) {
    if (code == delete_code) {
        return translate_special(SpecialKey::delete_key, held);
    }
    if (held.ctrl) {
        code = undo_ctrl(code, held.shift);
    }
    const KeyRow* row = character_row(code);
    if (row == nullptr) {
        return KeyEntry{code, 0};
    }
    return entry_from_row(*row, held);
}

// Flips a lock state; gives the new state.
bool toggle(bool& state) {
    state = !state;
    return state;
}

}  // namespace

void Keyboard::set_modifiers(Modifiers present) {
    const std::lock_guard<std::mutex> guard(lock_);
    held_ = present;
}

void Keyboard::set_lock_states(LockStates present) {
    const std::lock_guard<std::mutex> guard(lock_);
    locks_ = present;
}

Modifiers Keyboard::modifiers() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return held_;
}

LockStates Keyboard::lock_states() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return locks_;
}

void Keyboard::report_lock_states(LockStates present) {
    const std::lock_guard<std::mutex> guard(lock_);
    const bool was_on = locks_.num_lock;
    locks_ = present;
    if (!was_on && present.num_lock && held_.ctrl) {
        pause();
    }
}

void Keyboard::handle(const KeyEvent& event) {
    const std::lock_guard<std::mutex> guard(lock_);
    if (event.kind == KeyEvent::Kind::key_up) {
        key_up(event);
    } else {
        key_down(event);
    }
}

void Keyboard::key_down(const KeyEvent& event) {
    if (event.has_modifiers) {
        held_ = event.modifiers;
    }
    const bool special = event.kind == KeyEvent::Kind::special;
    if (special && event.key == SpecialKey::break_key) {
        flags_.end_request.store(true);
        return;
    }
    // Modifier and lock keys are followed even when they only end a pause,
    // so the tracked state keeps matching the keyboard.
    const bool pauses = special && (event.key == SpecialKey::pause || track_key_down(event.key));
    if (pauses) {
        pause();
        return;
    }
    if (flags_.suspended.load()) {
        flags_.suspended.store(false);  // the key that ends a pause is consumed
        return;
    }
    const Modifiers held = held_;
    if (!special && event.code == enter && held.alt) {
        next_presentation_();
        return;
    }
    const std::optional<KeyEntry> entry =
        special ? translate_special(event.key, held) : translate_character(event.code, held);
    if (entry) {
        buffer_.push(*entry);  // a full buffer loses the key
    }
}

void Keyboard::key_up(const KeyEvent& event) {
    if (event.has_modifiers) {
        held_ = event.modifiers;
    }
    switch (event.key) {
        case SpecialKey::shift:
            held_.shift = false;
            break;
        case SpecialKey::ctrl:
            held_.ctrl = false;
            break;
        case SpecialKey::alt:
            held_.alt = false;
            break;
        default:
            break;
    }
}

bool Keyboard::track_key_down(SpecialKey key) {
    switch (key) {
        case SpecialKey::shift:
            held_.shift = true;
            return false;
        case SpecialKey::ctrl:
            held_.ctrl = true;
            return false;
        case SpecialKey::alt:
            held_.alt = true;
            return false;
        case SpecialKey::caps_lock:
            toggle(locks_.caps_lock);
            return false;
        case SpecialKey::scroll_lock:
            toggle(locks_.scroll_lock);
            return false;
        case SpecialKey::num_lock:
            return toggle(locks_.num_lock) && held_.ctrl;
        default:
            return false;
    }
}

void Keyboard::pause() {
    // Suspended first: the statement check clears the event flag before it
    // looks at suspended, so it must not see the flag without it.
    flags_.suspended.store(true);
    flags_.event_flag.store(1);
}

}  // namespace plyswap::console
