#include "console/key_table.h"

#include <array>

namespace plyswap::console {

namespace {

// A value in the extended-key form: the scan code in the high byte.
constexpr std::uint16_t ext(std::uint8_t scan) {
    return static_cast<std::uint16_t>(scan << 8);
}

// A key of the main block that types a character with and without Shift.
// Both characters share the key's scan code and its Ctrl and Alt values.
struct TypingKey {
    std::uint8_t scan;
    char plain;
    char shifted;
    std::uint16_t ctrl;
    std::uint16_t alt;
};

// Letters: Ctrl gives the control code 1 to 26, Alt the key itself.
constexpr TypingKey letter(std::uint8_t scan, char lower) {
    return {scan, lower, static_cast<char>(lower - 'a' + 'A'),
            static_cast<std::uint16_t>(lower - 'a' + 1), ext(scan)};
}

constexpr std::array typing_keys{
    // The digit row; Alt+1 to Alt+0, Alt+- and Alt+= have codes of their own.
    TypingKey{0x02, '1', '!', 0, ext(0x78)},
    TypingKey{0x03, '2', '@', ext(0x03), ext(0x79)},
    TypingKey{0x04, '3', '#', 0, ext(0x7A)},
    TypingKey{0x05, '4', '$', 0, ext(0x7B)},
    TypingKey{0x06, '5', '%', 0, ext(0x7C)},
    TypingKey{0x07, '6', '^', 30, ext(0x7D)},
    TypingKey{0x08, '7', '&', 0, ext(0x7E)},
    TypingKey{0x09, '8', '*', 0, ext(0x7F)},
    TypingKey{0x0A, '9', '(', 0, ext(0x80)},
    TypingKey{0x0B, '0', ')', 0, ext(0x81)},
    TypingKey{0x0C, '-', '_', 31, ext(0x82)},
    TypingKey{0x0D, '=', '+', 0, ext(0x83)},
    // Punctuation: Alt gives the key's own scan code.
    TypingKey{0x1A, '[', '{', 27, ext(0x1A)},
    TypingKey{0x1B, ']', '}', 29, ext(0x1B)},
    TypingKey{0x27, ';', ':', 0, ext(0x27)},
    TypingKey{0x28, '\'', '"', 0, ext(0x28)},
    TypingKey{0x29, '`', '~', 0, ext(0x29)},
    TypingKey{0x2B, '\\', '|', 28, ext(0x2B)},
    TypingKey{0x33, ',', '<', 0, ext(0x33)},
    TypingKey{0x34, '.', '>', 0, ext(0x34)},
    TypingKey{0x35, '/', '?', 0, ext(0x35)},
    // Letters, row by row.
    letter(0x10, 'q'),
    letter(0x11, 'w'),
    letter(0x12, 'e'),
    letter(0x13, 'r'),
    letter(0x14, 't'),
    letter(0x15, 'y'),
    letter(0x16, 'u'),
    letter(0x17, 'i'),
    letter(0x18, 'o'),
    letter(0x19, 'p'),
    letter(0x1E, 'a'),
    letter(0x1F, 's'),
    letter(0x20, 'd'),
    letter(0x21, 'f'),
    letter(0x22, 'g'),
    letter(0x23, 'h'),
    letter(0x24, 'j'),
    letter(0x25, 'k'),
    letter(0x26, 'l'),
    letter(0x2C, 'z'),
    letter(0x2D, 'x'),
    letter(0x2E, 'c'),
    letter(0x2F, 'v'),
    letter(0x30, 'b'),
    letter(0x31, 'n'),
    letter(0x32, 'm'),
};

constexpr std::size_t character_rows = 128;  // codes 128 to 255 have no key
using CharacterTable = std::array<KeyRow, character_rows>;

// Rows are indexed by character code; a scan code of 0 marks "no row".
constexpr CharacterTable build_character_table() {
    CharacterTable table{};
    table[8] = {0x0E, 8, 8, 127, ext(0x0E)};        // Backspace
    table[9] = {0x0F, 9, ext(0x0F), ext(0x94), 0};  // Tab
    table[13] = {0x1C, 13, 13, 10, 0};              // Enter
    table[27] = {0x01, 27, 27, 27, 0};              // Esc
    table[' '] = {0x39, ' ', ' ', ' ', 0};
    for (const TypingKey& key : typing_keys) {
        for (const char typed : {key.plain, key.shifted}) {
            const auto code = static_cast<std::uint8_t>(typed);
            table[code] = {key.scan, code, code, key.ctrl, key.alt};
        }
    }
    return table;
}

constexpr CharacterTable character_table = build_character_table();

// F1 to F10 run in steps of one in every column.
constexpr KeyRow function_key(int index) {
    const auto step = static_cast<std::uint8_t>(index);
    return {static_cast<std::uint8_t>(0x3B + step), ext(0x3B + step), ext(0x54 + step),
            ext(0x5E + step), ext(0x68 + step)};
}

// In the order of SpecialKey, F1 to Delete.
constexpr std::array<KeyRow, 22> extended_table{
    function_key(0),
    function_key(1),
    function_key(2),
    function_key(3),
    function_key(4),
    function_key(5),
    function_key(6),
    function_key(7),
    function_key(8),
    function_key(9),
    KeyRow{0x85, ext(0x85), ext(0x87), ext(0x89), ext(0x8B)},  // F11
    KeyRow{0x86, ext(0x86), ext(0x88), ext(0x8A), ext(0x8C)},  // F12
    KeyRow{0x4B, ext(0x4B), ext(0x4B), ext(0x73), ext(0x9B)},  // Left
    KeyRow{0x4D, ext(0x4D), ext(0x4D), ext(0x74), ext(0x9D)},  // Right
    KeyRow{0x48, ext(0x48), ext(0x48), ext(0x8D), ext(0x98)},  // Up
    KeyRow{0x50, ext(0x50), ext(0x50), ext(0x91), ext(0xA0)},  // Down
    KeyRow{0x47, ext(0x47), ext(0x47), ext(0x77), ext(0x97)},  // Home
    KeyRow{0x4F, ext(0x4F), ext(0x4F), ext(0x75), ext(0x9F)},  // End
    KeyRow{0x49, ext(0x49), ext(0x49), ext(0x84), ext(0x99)},  // Page Up
    KeyRow{0x51, ext(0x51), ext(0x51), ext(0x76), ext(0xA1)},  // Page Down
    KeyRow{0x52, ext(0x52), ext(0x52), ext(0x92), ext(0xA2)},  // Insert
    KeyRow{0x53, ext(0x53), ext(0x53), ext(0x93), ext(0xA3)},  // Delete
};
static_assert(static_cast<std::size_t>(platform::SpecialKey::delete_key) + 1 ==
                  extended_table.size(),
              "the extended keys lead SpecialKey, F1 to Delete");

}  // namespace

const KeyRow* character_row(std::uint8_t code) {
    if (code >= character_table.size() || character_table[code].scan == 0) {
        return nullptr;
    }
    return &character_table[code];
}

const KeyRow* special_row(platform::SpecialKey key) {
    const auto index = static_cast<std::size_t>(key);
    return index < extended_table.size() ? &extended_table[index] : nullptr;
}

}  // namespace plyswap::console
