// The key table: for each character code with a key (8, 9, 13, 27 and 32 to
// 126) and each extended key, the key's scan code and what it gives with no
// modifier, Shift, Ctrl and Alt, after the PC keyboard's code pairs. Each
// value holds either zero (the combination types nothing), a character in
// its low byte, or an extended key's scan code in its high byte.
#pragma once

#include <cstdint>

#include "platform/key_event.h"

namespace plyswap::console {

struct KeyRow {
    std::uint8_t scan;
    std::uint16_t normal;
    std::uint16_t shift;
    std::uint16_t ctrl;
    std::uint16_t alt;
};

// The row of a character code, or nullptr for codes without one.
const KeyRow* character_row(std::uint8_t code);
// The row of an extended key (F1 to F12, arrows, Home, End, Page Up, Page
// Down, Insert, Delete), or nullptr for other special keys.
const KeyRow* special_row(platform::SpecialKey key);

}  // namespace plyswap::console
