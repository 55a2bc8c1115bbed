// A keyboard wired to its own flags and buffer, counting presentation
// switches, with helpers to press keys and read back what they entered.
#pragma once

#include <utility>
#include <vector>

#include "console/keyboard.h"

namespace plyswap::testing {

// A key entry as (character code, scan code), which gtest can print.
using Entry = std::pair<int, int>;

struct KeyboardRig {
    static constexpr console::Modifiers none{};
    static constexpr console::Modifiers shift{true, false, false};
    static constexpr console::Modifiers ctrl{false, true, false};
    static constexpr console::Modifiers alt{false, false, true};

    void type(std::uint8_t code, console::Modifiers held = none) {
        keyboard.handle(console::KeyEvent::character(code).with(held));
    }
    void press(console::SpecialKey key, console::Modifiers held = none) {
        keyboard.handle(console::KeyEvent::special(key).with(held));
    }
    // Takes every waiting entry out of the buffer.
    std::vector<Entry> drain() {
        std::vector<Entry> entries;
        while (const auto entry = buffer.pop()) {
            entries.emplace_back(entry->character, entry->scan);
        }
        return entries;
    }

    files::RunControl flags;
    console::KeyboardBuffer buffer;
    int presentations = 0;
    console::Keyboard keyboard{flags, buffer, [this] { ++presentations; }};
};

}  // namespace plyswap::testing
