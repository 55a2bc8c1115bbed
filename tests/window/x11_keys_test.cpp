// Our own X11 layer on its own: the lock lights it publishes follow every
// change the server makes, from the notices in its event stream, and an
// unchanged keyboard publishes nothing new.
#include "platform/gui/x11_keys.h"

#include <gtest/gtest.h>

#include <string>

#include "window/support/command.h"
#include "window/support/display_env.h"
#include "window/support/window_test.h"

namespace plyswap::window_test {
namespace {

using namespace std::chrono_literals;
using platform::KeyEvent;
using platform::LockStates;

using X11KeysOnScreen = WindowTest;

TEST_F(X11KeysOnScreen, LockLightsFollowEveryChange) {
    const DisplayFor here(display());
    platform::gui::X11Keys keys;
    ASSERT_TRUE(keys.connected());
    const auto poll = [&keys] { keys.poll([](const KeyEvent&) {}); };

    struct Case {
        const char* key;
        bool LockStates::*light;
    };
    const Case cases[] = {
        {"Caps_Lock", &LockStates::caps_lock},
        {"Num_Lock", &LockStates::num_lock},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const bool before = keys.lock_states().*c.light;
        for (const bool want : {!before, before}) {
            checked_output({"xdotool", "key", c.key}, display());
            EXPECT_TRUE(poll_until(
                [&] {
                    poll();
                    return keys.lock_states().*c.light == want;
                },
                60s))
                << "the light stayed " << !want;
        }
        // Nothing pressed since: the light stays as it is.
        poll();
        EXPECT_EQ(keys.lock_states().*c.light, before);
    }
}

}  // namespace
}  // namespace plyswap::window_test
