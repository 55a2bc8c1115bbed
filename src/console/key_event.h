// The console speaks of the window's key events by these names.
#pragma once

#include "platform/key_event.h"

namespace plyswap::console {

using platform::KeyEvent;
using platform::LockStates;
using platform::Modifiers;
using platform::SpecialKey;

}  // namespace plyswap::console
