/*
 * Checks the lookup tables that turn a typed character or a special key into its scan code and its
 * values alone and with Shift, Ctrl and Alt. character_row is tested over all 256 codes for which
 * rows exist, then for the pairing of characters on one key, then for exact values on chosen keys.
 * special_row is tested for exact values and for the keys that must have no row. Both return a
 * pointer that is null when there is no row, so the null check comes before any field is read.
 */
#include "console/key_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace plyswap::console {

using platform::KeyEvent;
using platform::LockStates;
using platform::Modifiers;
using platform::SpecialKey;
namespace {

// Puts the scan code in the high byte and leaves the low byte, the character, at zero: ext(0x3B)
// is 0x3B00. The shift is done as int, hence the cast back to 16 bits.
constexpr std::uint16_t ext(std::uint8_t scan) {
    return static_cast<std::uint16_t>(scan << 8);
}

// The expected row, one value per modifier. A value below 256 is a character, one made by ext is a
// key without a character, and 0 means the combination gives nothing, as with Ctrl+1.
struct RowCase {
    std::uint8_t scan;
    std::uint16_t normal;
    std::uint16_t shift;
    std::uint16_t ctrl;
    std::uint16_t alt;
};

void expect_row(const KeyRow* row, const RowCase& want) {
    // A fatal check leaves only this helper, so the calling loop still goes on to its next key.
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->scan, want.scan);
    EXPECT_EQ(row->normal, want.normal);
    EXPECT_EQ(row->shift, want.shift);
    EXPECT_EQ(row->ctrl, want.ctrl);
    EXPECT_EQ(row->alt, want.alt);
}

TEST(KeyTableTest, EveryTypedCharacterHasARowAndNothingElseDoes) {
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        const KeyRow* row = character_row(static_cast<std::uint8_t>(code));
        // Backspace, Tab, Enter and Esc are the only codes outside the printable range 32 to 126
        // that have rows; 127 has none.
        const bool typed =
            code == 8 || code == 9 || code == 13 || code == 27 || (code >= 32 && code <= 126);
        // Fatal, because the lines below read through row for the printable codes.
        ASSERT_EQ(row != nullptr, typed);
        // The four control keys are left out since their columns can differ: Shift+Tab, for one,
        // gives ext(0x0F) and not 9.
        if (code >= 32 && code <= 126) {
            EXPECT_NE(row->scan, 0);
            EXPECT_EQ(row->normal, code);  // both columns give the typed character
            EXPECT_EQ(row->shift, code);
        }
    }
}

// The two characters of one key share its scan code, Ctrl and Alt values.
TEST(KeyTableTest, ShiftedCharacterSharesItsKeysRow) {
    // The strings run in parallel, '1' over '!' and '\\' over '|'. Their 47 pairs make 94
    // characters, every printable one but the space, which has no shifted partner.
    const std::string_view plain = "1234567890-=[];'`\\,./abcdefghijklmnopqrstuvwxyz";
    const std::string_view shifted = "!@#$%^&*()_+{}:\"~|<>?ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    ASSERT_EQ(plain.size(), shifted.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        // The outer parentheses keep the comma inside the braces from splitting the macro's
        // argument.
        SCOPED_TRACE((std::string{plain[i], shifted[i]}));
        const KeyRow* lower = character_row(static_cast<std::uint8_t>(plain[i]));
        const KeyRow* upper = character_row(static_cast<std::uint8_t>(shifted[i]));
        ASSERT_NE(lower, nullptr);
        ASSERT_NE(upper, nullptr);
        EXPECT_EQ(lower->scan, upper->scan);
        EXPECT_EQ(lower->ctrl, upper->ctrl);
        EXPECT_EQ(lower->alt, upper->alt);
    }
}

// Every key with a code of its own, and letters from each row.
TEST(KeyTableTest, CharacterRowsFollowTheBiosCodePairs) {
    // Ctrl with a letter gives its place in the alphabet, so 'a' has 1 and 'Z' 26. Alt with a
    // letter repeats the key's scan code, while Alt on the digit row counts up from 0x78: '1' has
    // 0x78, '7' has 0x7E and ')', on the 0 key, 0x81.
    const struct {
        std::uint8_t code;
        RowCase row;
    } cases[] = {
        {8, {0x0E, 8, 8, 127, ext(0x0E)}},
        {9, {0x0F, 9, ext(0x0F), ext(0x94), 0}},
        {13, {0x1C, 13, 13, 10, 0}},
        {27, {0x01, 27, 27, 27, 0}},
        {' ', {0x39, ' ', ' ', ' ', 0}},
        {'a', {0x1E, 'a', 'a', 1, ext(0x1E)}},
        {'A', {0x1E, 'A', 'A', 1, ext(0x1E)}},
        {'m', {0x32, 'm', 'm', 13, ext(0x32)}},
        {'Z', {0x2C, 'Z', 'Z', 26, ext(0x2C)}},
        {'q', {0x10, 'q', 'q', 17, ext(0x10)}},
        {'P', {0x19, 'P', 'P', 16, ext(0x19)}},
        {'l', {0x26, 'l', 'l', 12, ext(0x26)}},
        {'1', {0x02, '1', '1', 0, ext(0x78)}},
        {'@', {0x03, '@', '@', ext(0x03), ext(0x79)}},
        {'#', {0x04, '#', '#', 0, ext(0x7A)}},
        {'4', {0x05, '4', '4', 0, ext(0x7B)}},
        {'%', {0x06, '%', '%', 0, ext(0x7C)}},
        {'^', {0x07, '^', '^', 30, ext(0x7D)}},
        {'7', {0x08, '7', '7', 0, ext(0x7E)}},
        {'*', {0x09, '*', '*', 0, ext(0x7F)}},
        {'9', {0x0A, '9', '9', 0, ext(0x80)}},
        {')', {0x0B, ')', ')', 0, ext(0x81)}},
        {'_', {0x0C, '_', '_', 31, ext(0x82)}},
        {'+', {0x0D, '+', '+', 0, ext(0x83)}},
        {'{', {0x1A, '{', '{', 27, ext(0x1A)}},
        {']', {0x1B, ']', ']', 29, ext(0x1B)}},
        {':', {0x27, ':', ':', 0, ext(0x27)}},
        {'\'', {0x28, '\'', '\'', 0, ext(0x28)}},
        {'`', {0x29, '`', '`', 0, ext(0x29)}},
        {'\\', {0x2B, '\\', '\\', 28, ext(0x2B)}},
        {'<', {0x33, '<', '<', 0, ext(0x33)}},
        {'.', {0x34, '.', '.', 0, ext(0x34)}},
        {'?', {0x35, '?', '?', 0, ext(0x35)}},
    };
    for (const auto& c : cases) {
        // Shown as a number, since codes such as 8 or 27 would not print legibly.
        SCOPED_TRACE(static_cast<int>(c.code));
        expect_row(character_row(c.code), c.row);
    }
}

TEST(KeyTableTest, ExtendedKeysFollowTheBiosCodePairs) {
    struct ExtendedCase {
        SpecialKey key;
        const char* name;
        RowCase row;
    };
    // F1 to F10 count up together in each column: F5 is four past F1, so 0x3B, 0x54, 0x5E and 0x68
    // become 0x3F, 0x58, 0x62 and 0x6C. F11 and F12 lie outside that run, with columns two apart.
    // On the cursor and editing keys Shift changes nothing.
    const ExtendedCase cases[] = {
        {SpecialKey::f1, "F1", {0x3B, ext(0x3B), ext(0x54), ext(0x5E), ext(0x68)}},
        {SpecialKey::f2, "F2", {0x3C, ext(0x3C), ext(0x55), ext(0x5F), ext(0x69)}},
        {SpecialKey::f5, "F5", {0x3F, ext(0x3F), ext(0x58), ext(0x62), ext(0x6C)}},
        {SpecialKey::f10, "F10", {0x44, ext(0x44), ext(0x5D), ext(0x67), ext(0x71)}},
        {SpecialKey::f11, "F11", {0x85, ext(0x85), ext(0x87), ext(0x89), ext(0x8B)}},
        {SpecialKey::f12, "F12", {0x86, ext(0x86), ext(0x88), ext(0x8A), ext(0x8C)}},
        {SpecialKey::left, "Left", {0x4B, ext(0x4B), ext(0x4B), ext(0x73), ext(0x9B)}},
        {SpecialKey::right, "Right", {0x4D, ext(0x4D), ext(0x4D), ext(0x74), ext(0x9D)}},
        {SpecialKey::up, "Up", {0x48, ext(0x48), ext(0x48), ext(0x8D), ext(0x98)}},
        {SpecialKey::down, "Down", {0x50, ext(0x50), ext(0x50), ext(0x91), ext(0xA0)}},
        {SpecialKey::home, "Home", {0x47, ext(0x47), ext(0x47), ext(0x77), ext(0x97)}},
        {SpecialKey::end, "End", {0x4F, ext(0x4F), ext(0x4F), ext(0x75), ext(0x9F)}},
        {SpecialKey::page_up, "PgUp", {0x49, ext(0x49), ext(0x49), ext(0x84), ext(0x99)}},
        {SpecialKey::page_down, "PgDn", {0x51, ext(0x51), ext(0x51), ext(0x76), ext(0xA1)}},
        {SpecialKey::insert, "Insert", {0x52, ext(0x52), ext(0x52), ext(0x92), ext(0xA2)}},
        {SpecialKey::delete_key, "Delete", {0x53, ext(0x53), ext(0x53), ext(0x93), ext(0xA3)}},
    };
    for (const ExtendedCase& c : cases) {
        SCOPED_TRACE(c.name);
        expect_row(special_row(c.key), c.row);
    }
    // These keys must yield a null row, so code that looks up a special key has to be ready for
    // one.
    for (const SpecialKey key :
         {SpecialKey::num_lock, SpecialKey::caps_lock, SpecialKey::scroll_lock, SpecialKey::shift,
          SpecialKey::ctrl, SpecialKey::alt, SpecialKey::pause, SpecialKey::break_key,
          SpecialKey::other}) {
        SCOPED_TRACE(static_cast<int>(key));
        EXPECT_EQ(special_row(key), nullptr);
    }
}

}  // namespace
}  // namespace plyswap::console
