/*
 * Keeps saved bytes in a deque where index plus base_ is the input position, with empty slots for
 * positions inside the window that were not saved.
 */
#include "window_tool/kept_input.h"

namespace plyswap::window_tool {

std::optional<KeptByte> KeptInput::find(std::int64_t position) const {
    if (bytes_.empty() || position < base_ ||
        position - base_ >= static_cast<std::int64_t>(bytes_.size())) {
        return std::nullopt;
    }
    return bytes_[static_cast<std::size_t>(position - base_)];
}

void KeptInput::keep(std::int64_t position, KeptByte kept) {
    if (bytes_.empty()) {
        base_ = position;
    }
    while (position < base_) {
        bytes_.emplace_front();
        --base_;
    }
    while (position - base_ >= static_cast<std::int64_t>(bytes_.size())) {
        bytes_.emplace_back();
    }
    bytes_[static_cast<std::size_t>(position - base_)] = kept;
}

void KeptInput::drop_before(std::int64_t position) {
    // Leading empty slots go too, so a window that is not empty starts at a saved byte.
    while (!bytes_.empty() && (base_ < position || !bytes_.front())) {
        bytes_.pop_front();
        ++base_;
    }
}

}  // namespace plyswap::window_tool
