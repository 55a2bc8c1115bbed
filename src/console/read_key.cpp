#include "console/keyboard.h"

namespace plyswap::console {

values::TextString read_key(KeyboardBuffer& buffer, files::Runtime& runtime) {
    if (runtime.error_pending()) {
        return {};
    }
    runtime.clock().sleep_ms(0);  // callers poll in loops; give up the processor
    const std::optional<KeyEntry> entry = buffer.pop();
    if (!entry) {
        return {};
    }
    // A character code stands alone; 0 with a scan code is an extended key.
    // An entry of two zeros still reads as the one-byte key 0.
    if (entry->character != 0 || entry->scan == 0) {
        return values::TextString(1, static_cast<char>(entry->character));
    }
    return values::TextString{'\0', static_cast<char>(entry->scan)};
}

}  // namespace plyswap::console
