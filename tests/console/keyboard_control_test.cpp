/*
 * Checks how the keyboard turns key events into run flags, lock and modifier states, presentation
 * switches and buffer entries. The tests drive a KeyboardRig, then read its flags, its states or
 * the entries drained from its buffer. Pause and Break act through flags rather than the buffer,
 * so several tests also confirm that nothing was entered. The order of events matters, because
 * held modifiers, lock states and the suspended flag last from one event to the next.
 */
#include <gtest/gtest.h>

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

// GoogleTest builds a new fixture for each test, so flags, waiting entries, held modifiers and
// lock states do not carry over between tests.
class KeyboardControlTest : public ::testing::Test {
protected:
    bool suspended() const { return rig_.flags.suspended.load(); }
    bool event_flag() const { return rig_.flags.event_flag.load() != 0; }

    KeyboardRig rig_;
};

TEST_F(KeyboardControlTest, BreakRequestsTheEndAndEntersNothing) {
    rig_.press(SpecialKey::break_key, KeyboardRig::ctrl);
    EXPECT_TRUE(rig_.flags.end_request.load());
    EXPECT_TRUE(rig_.buffer.empty());
    EXPECT_FALSE(suspended());
}

TEST_F(KeyboardControlTest, PauseAndTheKeyThatEndsItAreBothConsumed) {
    rig_.type('x');
    rig_.press(SpecialKey::pause);
    EXPECT_TRUE(suspended());
    EXPECT_TRUE(event_flag());

    // This key is spent on ending the pause, so the drained entries hold 'x' and 'z' but no 'y'.
    rig_.type('y');
    EXPECT_FALSE(suspended());
    rig_.type('z');
    EXPECT_EQ(rig_.drain(), (Entries{{'x', 0x2D}, {'z', 0x2C}}));
}

// Any key-down ends the pause: a special key, a modifier key (which still
// counts as held afterwards) or Alt+Enter, which then switches nothing.
TEST_F(KeyboardControlTest, EveryKindOfKeyDownEndsAPause) {
    const struct {
        const char* name;
        KeyEvent event;
    } cases[] = {
        {"Left", KeyEvent::special(SpecialKey::left)},
        {"Shift", KeyEvent::special(SpecialKey::shift)},
        {"Caps Lock", KeyEvent::special(SpecialKey::caps_lock)},
        {"Alt+Enter", KeyEvent::character(13).with(KeyboardRig::alt)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case keeps a held Shift or a switched Caps Lock out of the next one.
        KeyboardRig rig;
        rig.press(SpecialKey::pause);
        rig.keyboard.handle(c.event);
        EXPECT_FALSE(rig.flags.suspended.load());
        EXPECT_TRUE(rig.buffer.empty());
        EXPECT_EQ(rig.presentations, 0);
    }
    KeyboardRig rig;
    rig.press(SpecialKey::pause);
    rig.keyboard.handle(KeyEvent::special(SpecialKey::shift));
    EXPECT_TRUE(rig.keyboard.modifiers().shift);
}

TEST_F(KeyboardControlTest, KeyUpsPauseAndBreakDoNotEndAPause) {
    rig_.press(SpecialKey::pause);
    rig_.keyboard.handle(KeyEvent::up(SpecialKey::pause));
    // Pause does not toggle: pressed again while suspended, it leaves the flag set.
    rig_.press(SpecialKey::pause);
    EXPECT_TRUE(suspended());

    // Break works here without Ctrl too. The end request is raised while the pause stays, so both
    // flags are set at once.
    rig_.press(SpecialKey::break_key);
    EXPECT_TRUE(suspended());
    EXPECT_TRUE(rig_.flags.end_request.load());
}

TEST_F(KeyboardControlTest, NumLockSwitchingOnWithCtrlPauses) {
    // These events go straight to handle() because press() attaches a modifier set, by default an
    // empty one, which would release Ctrl before Num Lock is handled.
    rig_.keyboard.handle(KeyEvent::special(SpecialKey::ctrl));
    rig_.keyboard.handle(KeyEvent::special(SpecialKey::num_lock));
    EXPECT_TRUE(rig_.keyboard.lock_states().num_lock);
    EXPECT_TRUE(suspended());
    EXPECT_TRUE(event_flag());

    // Switching it off again is an ordinary key: it ends the pause.
    rig_.keyboard.handle(KeyEvent::special(SpecialKey::num_lock));
    EXPECT_FALSE(rig_.keyboard.lock_states().num_lock);
    EXPECT_FALSE(suspended());
    EXPECT_TRUE(rig_.buffer.empty());
}

TEST_F(KeyboardControlTest, NumLockWithoutCtrlOnlyTogglesItsState) {
    rig_.keyboard.handle(KeyEvent::special(SpecialKey::num_lock));
    EXPECT_TRUE(rig_.keyboard.lock_states().num_lock);
    rig_.keyboard.handle(KeyEvent::special(SpecialKey::caps_lock));
    rig_.keyboard.handle(KeyEvent::special(SpecialKey::scroll_lock));
    const LockStates locks = rig_.keyboard.lock_states();
    EXPECT_TRUE(locks.caps_lock);
    EXPECT_TRUE(locks.scroll_lock);
    EXPECT_FALSE(suspended());
    EXPECT_FALSE(event_flag());
    EXPECT_TRUE(rig_.buffer.empty());
}

// The display thread's lock checks: only Num Lock going from off to on while
// Ctrl is held pauses.
TEST_F(KeyboardControlTest, ReportedNumLockSwitchingOnWithCtrlPauses) {
    // The middle value is Num Lock.
    rig_.keyboard.report_lock_states({false, true, false});
    EXPECT_FALSE(suspended());  // Ctrl not held
    // Num Lock has to be reported off again, or the later report with Ctrl held would not be a
    // change from off to on.
    rig_.keyboard.report_lock_states({false, false, false});

    rig_.keyboard.set_modifiers(KeyboardRig::ctrl);
    // The other two locks switch on with Ctrl held, which must not pause.
    rig_.keyboard.report_lock_states({true, false, true});
    EXPECT_FALSE(suspended());
    rig_.keyboard.report_lock_states({true, true, true});
    EXPECT_TRUE(suspended());
    EXPECT_TRUE(event_flag());
    EXPECT_TRUE(rig_.keyboard.lock_states().caps_lock);

    // Cleared by hand so that a second pause from the repeated report would show.
    rig_.flags.suspended.store(false);
    rig_.keyboard.report_lock_states({true, true, true});  // still on: no change
    EXPECT_FALSE(suspended());
}

TEST_F(KeyboardControlTest, SettingLockStatesAtStartDoesNotPause) {
    rig_.keyboard.set_modifiers(KeyboardRig::ctrl);
    // The same change with Ctrl held pauses when it comes through report_lock_states();
    // set_lock_states() only records it.
    rig_.keyboard.set_lock_states({false, true, false});
    EXPECT_TRUE(rig_.keyboard.lock_states().num_lock);
    EXPECT_FALSE(suspended());
}

// Left and right Alt are one held state, whether it comes from the Alt key's
// own events or from the modifiers an event carries.
TEST_F(KeyboardControlTest, AltEnterSwitchesThePresentationAndEntersNothing) {
    rig_.type(13, KeyboardRig::alt);
    EXPECT_EQ(rig_.presentations, 1);

    rig_.keyboard.handle(KeyEvent::special(SpecialKey::alt));
    rig_.keyboard.handle(KeyEvent::character(13));
    EXPECT_EQ(rig_.presentations, 2);

    // With Alt released, Enter is an ordinary key again and gives the single entry drained below.
    rig_.keyboard.handle(KeyEvent::up(SpecialKey::alt));
    rig_.keyboard.handle(KeyEvent::character(13));
    EXPECT_EQ(rig_.presentations, 2);
    EXPECT_EQ(rig_.drain(), (Entries{{13, 0x1C}}));
}

TEST_F(KeyboardControlTest, ModifierKeysUpdateTheStateAndEnterNothing) {
    // The events carry no modifiers of their own, so each key adds to those already held.
    for (const SpecialKey key : {SpecialKey::shift, SpecialKey::ctrl, SpecialKey::alt}) {
        rig_.keyboard.handle(KeyEvent::special(key));
    }
    Modifiers held = rig_.keyboard.modifiers();
    EXPECT_TRUE(held.shift && held.ctrl && held.alt);
    EXPECT_TRUE(rig_.buffer.empty());

    rig_.keyboard.handle(KeyEvent::up(SpecialKey::ctrl));
    rig_.keyboard.handle(KeyEvent::up(SpecialKey::left));  // other key-ups change nothing
    held = rig_.keyboard.modifiers();
    EXPECT_TRUE(held.shift);
    EXPECT_FALSE(held.ctrl);
    EXPECT_TRUE(held.alt);

    // Modifiers carried by an event replace the state before it is handled.
    rig_.type('a', KeyboardRig::none);
    EXPECT_EQ(rig_.drain(), (Entries{{'a', 0x1E}}));
    // The 'a' above cleared every modifier, so Ctrl can only come from this event, although it is
    // the key-up of another key.
    rig_.keyboard.handle(KeyEvent::up(SpecialKey::f1).with(KeyboardRig::ctrl));
    EXPECT_TRUE(rig_.keyboard.modifiers().ctrl);
}

TEST_F(KeyboardControlTest, AFullBufferLosesFurtherKeys) {
    // Types 'a' to 't'. The first 15 stay, ending with 'a' + 14 = 'o', and 'p' to 't' are dropped
    // without displacing older entries.
    for (int i = 0; i < 20; ++i) {
        rig_.type(static_cast<std::uint8_t>('a' + i));
    }
    const Entries entries = rig_.drain();
    // Stops the test on a wrong count, since front() and back() need a vector that is not empty.
    ASSERT_EQ(entries.size(), 15u);
    EXPECT_EQ(entries.front(), (Entry{'a', 0x1E}));
    EXPECT_EQ(entries.back(), (Entry{'o', 0x18}));
}

}  // namespace
}  // namespace plyswap::console
