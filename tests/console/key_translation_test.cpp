/*
 * Feeds key events with modifiers to a keyboard and compares the entries it queues, each a
 * character and a scan code. One test presses each key under four modifier states; the other
 * covers codes that must first be traced back to a key, such as Ctrl+letter arriving as 1 to 26.
 * An empty list is a real expectation: the press must queue nothing. Every press gets its own
 * KeyboardRig, so no result depends on the one before.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keyboard.h"
#include "keyboard_rig.h"

namespace plyswap::console {

using platform::KeyEvent;
using platform::LockStates;
using platform::Modifiers;
using platform::SpecialKey;
namespace {

using testing::Entry;
using testing::KeyboardRig;
using Entries = std::vector<Entry>;

KeyEvent ch(std::uint8_t code) {
    return KeyEvent::character(code);
}
KeyEvent sp(SpecialKey key) {
    return KeyEvent::special(key);
}

// Each key pressed alone and with Shift, Ctrl and Alt, given as the event the
// window delivers for that combination (Shift+a arrives as 'A', Ctrl+a as 1).
TEST(KeyTranslationTest, EachModifierPicksItsColumn) {
    struct Case {
        const char* name;
        // Events and expected entries are matched by position with columns and column_names below,
        // so all four arrays must keep the order normal, Shift, Ctrl, Alt.
        KeyEvent events[4];
        Entries want[4];
    };
    const Modifiers columns[4] = {KeyboardRig::none, KeyboardRig::shift, KeyboardRig::ctrl,
                                  KeyboardRig::alt};
    // A column value with a character queues that character with the key's own scan code: Ctrl+a
    // gives {1, 0x1E}. A value without one queues 0 and the scan code held in the column, which
    // can differ from the key's: Shift+F1 gives {0, 0x54} though F1 itself is 0x3B. Where the
    // column is 0, as for Alt+Tab, nothing is queued.
    const Case cases[] = {
        {"a",
         {ch('a'), ch('A'), ch(1), ch('a')},
         {{{0x61, 0x1E}}, {{0x41, 0x1E}}, {{1, 0x1E}}, {{0, 0x1E}}}},
        {"2",
         {ch('2'), ch('@'), ch('2'), ch('2')},
         {{{0x32, 0x03}}, {{0x40, 0x03}}, {{0, 0x03}}, {{0, 0x79}}}},
        {"6",
         {ch('6'), ch('^'), ch('6'), ch('6')},
         {{{0x36, 0x07}}, {{0x5E, 0x07}}, {{30, 0x07}}, {{0, 0x7D}}}},
        {"-",
         {ch('-'), ch('_'), ch('-'), ch('-')},
         {{{0x2D, 0x0C}}, {{0x5F, 0x0C}}, {{31, 0x0C}}, {{0, 0x82}}}},
        {"[",
         {ch('['), ch('{'), ch('['), ch('[')},
         {{{0x5B, 0x1A}}, {{0x7B, 0x1A}}, {{27, 0x1A}}, {{0, 0x1A}}}},
        {"\\",
         {ch('\\'), ch('|'), ch('\\'), ch('\\')},
         {{{0x5C, 0x2B}}, {{0x7C, 0x2B}}, {{28, 0x2B}}, {{0, 0x2B}}}},
        {"]",
         {ch(']'), ch('}'), ch(']'), ch(']')},
         {{{0x5D, 0x1B}}, {{0x7D, 0x1B}}, {{29, 0x1B}}, {{0, 0x1B}}}},
        // With Ctrl held the window cannot tell 8 and 9 from Ctrl+H and Ctrl+I.
        {"Backspace",
         {ch(8), ch(8), ch(8), ch(8)},
         {{{8, 0x0E}}, {{8, 0x0E}}, {{8, 0x23}}, {{0, 0x0E}}}},
        {"Tab", {ch(9), ch(9), ch(9), ch(9)}, {{{9, 0x0F}}, {{0, 0x0F}}, {{9, 0x17}}, {}}},
        // Ctrl+Enter arrives as 10; Alt+Enter switches the presentation.
        {"Enter", {ch(13), ch(13), ch(10), ch(13)}, {{{13, 0x1C}}, {{13, 0x1C}}, {{10, 0x1C}}, {}}},
        {"Esc", {ch(27), ch(27), ch(27), ch(27)}, {{{27, 0x01}}, {{27, 0x01}}, {{27, 0x01}}, {}}},
        {"Space", {ch(32), ch(32), ch(32), ch(32)}, {{{32, 0x39}}, {{32, 0x39}}, {{32, 0x39}}, {}}},
        {"F1",
         {sp(SpecialKey::f1), sp(SpecialKey::f1), sp(SpecialKey::f1), sp(SpecialKey::f1)},
         {{{0, 0x3B}}, {{0, 0x54}}, {{0, 0x5E}}, {{0, 0x68}}}},
        {"F11",
         {sp(SpecialKey::f11), sp(SpecialKey::f11), sp(SpecialKey::f11), sp(SpecialKey::f11)},
         {{{0, 0x85}}, {{0, 0x87}}, {{0, 0x89}}, {{0, 0x8B}}}},
        {"Left",
         {sp(SpecialKey::left), sp(SpecialKey::left), sp(SpecialKey::left), sp(SpecialKey::left)},
         {{{0, 0x4B}}, {{0, 0x4B}}, {{0, 0x73}}, {{0, 0x9B}}}},
        {"Delete",
         {sp(SpecialKey::delete_key), sp(SpecialKey::delete_key), sp(SpecialKey::delete_key),
          sp(SpecialKey::delete_key)},
         {{{0, 0x53}}, {{0, 0x53}}, {{0, 0x93}}, {{0, 0xA3}}}},
    };
    const char* column_names[4] = {"normal", "Shift", "Ctrl", "Alt"};
    for (const Case& c : cases) {
        for (int column = 0; column < 4; ++column) {
            SCOPED_TRACE(std::string(c.name) + " " + column_names[column]);
            KeyboardRig rig;
            rig.keyboard.handle(c.events[column].with(columns[column]));
            // Compares the whole list, so a press that queues an extra entry fails as well as one
            // that queues a wrong entry.
            EXPECT_EQ(rig.drain(), c.want[column]);
        }
    }
}

// What the window delivers with Ctrl held goes back to the key pressed; the
// Delete key arrives as 127 whatever is held.
TEST(KeyTranslationTest, CharacterEventsAreAdjustedBeforeTheTable) {
    // The flags stand in the order Shift, Ctrl, Alt.
    const Modifiers ctrl_shift{true, true, false};
    const Modifiers ctrl_alt{false, true, true};
    // With Ctrl held, codes 1 to 26 go back to their letter: 24 becomes X, and as Alt outranks
    // Ctrl the result is {0, 0x2D}. Code 10 is the exception, taken as Enter with scan 0x1C and
    // not as J. Shift adds nothing once Ctrl is held. A code without a row is still queued, with
    // scan 0, whereas Ctrl+1 has a row whose Ctrl value is 0 and queues nothing.
    const struct {
        const char* name;
        std::uint8_t code;
        Modifiers held;
        Entries want;
    } cases[] = {
        {"Ctrl+H", 8, KeyboardRig::ctrl, {{8, 0x23}}},
        {"Ctrl+M", 13, KeyboardRig::ctrl, {{13, 0x32}}},
        {"Ctrl+I", 9, KeyboardRig::ctrl, {{9, 0x17}}},
        {"Ctrl+J or Ctrl+Enter", 10, KeyboardRig::ctrl, {{10, 0x1C}}},
        {"Ctrl+Shift+A", 1, ctrl_shift, {{1, 0x1E}}},
        {"Ctrl+Shift+Z", 26, ctrl_shift, {{26, 0x2C}}},
        {"Ctrl+Alt+X", 24, ctrl_alt, {{0, 0x2D}}},
        {"Ctrl+Shift+2", '@', ctrl_shift, {{0, 0x03}}},
        {"Ctrl+1", '1', KeyboardRig::ctrl, {}},
        {"Delete", 127, KeyboardRig::none, {{0, 0x53}}},
        {"Shift+Delete", 127, KeyboardRig::shift, {{0, 0x53}}},
        {"Ctrl+Delete", 127, KeyboardRig::ctrl, {{0, 0x93}}},
        {"Alt+Delete", 127, KeyboardRig::alt, {{0, 0xA3}}},
        // Without Ctrl, control codes are not letters and have no row.
        {"10 alone", 10, KeyboardRig::none, {{10, 0}}},
        {"1 alone", 1, KeyboardRig::none, {{1, 0}}},
        {"0", 0, KeyboardRig::none, {{0, 0}}},
        {"200", 200, KeyboardRig::none, {{200, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeyboardRig rig;
        // Goes in as a plain character code, even for Delete, so the keyboard itself has to map
        // 127 to the special key's row.
        rig.type(c.code, c.held);
        EXPECT_EQ(rig.drain(), c.want);
    }
}

}  // namespace
}  // namespace plyswap::console
