// The keyboard's own state as its rules describe it: the held modifiers, the
// lock states, whether the program is paused or asked to end, and how many
// presentation switches were asked for. Which entry a typed key makes is
// left to the key table; this says only whether a key may make one.
#pragma once

#include "platform/key_event.h"

namespace plyswap::fuzz {

struct KeyboardModel {
    platform::Modifiers held;
    platform::LockStates locks;
    bool suspended = false;
    bool end_request = false;
    int presentations = 0;

    // Follows one event; true when the event may put an entry in the buffer.
    bool handle(const platform::KeyEvent& event);
    // Follows the lock states the display thread reports.
    void report_lock_states(platform::LockStates present);
};

}  // namespace plyswap::fuzz
