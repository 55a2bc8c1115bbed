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
    static constexpr platform::Modifiers none{};
    static constexpr platform::Modifiers shift{true, false, false};
    static constexpr platform::Modifiers ctrl{false, true, false};
    static constexpr platform::Modifiers alt{false, false, true};

    void type(std::uint8_t code, platform::Modifiers held = none) {
        keyboard.handle(platform::KeyEvent::character(code).with(held));
    }
    void press(platform::SpecialKey key, platform::Modifiers held = none) {
        keyboard.handle(platform::KeyEvent::special(key).with(held));
    }
    // Takes every waiting entry out of the buffer.
    std::vector<Entry> drain() {
        std::vector<Entry> entries;
        while (const auto entry = buffer.pop()) {
            entries.emplace_back(entry->character, entry->scan);
        }
        return entries;
    }

    runtime::RunControl flags;
    console::KeyboardBuffer buffer;
    int presentations = 0;
    console::Keyboard keyboard{flags, buffer, [this] { ++presentations; }};
};

}  // namespace plyswap::testing
