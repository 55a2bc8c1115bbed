// The window library's special-key numbers in the console's own terms.
#pragma once

#include "platform/key_event.h"

namespace plyswap::platform::gui {

// The console's key for a special-key number; `other` for a key that types
// nothing.
SpecialKey special_key_from_glut(int key);

}  // namespace plyswap::platform::gui
