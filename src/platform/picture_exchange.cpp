#include "platform/picture_exchange.h"

namespace plyswap::platform {

void PictureExchange::publish() {
    // Release: the pixels are written before the reader can take the slot.
    const std::uint8_t old = between_.exchange(drawing_ | fresh, std::memory_order_acq_rel);
    drawing_ = old & ~fresh;
}

const Picture* PictureExchange::newest() {
    if (between_.load(std::memory_order_acquire) & fresh) {
        const std::uint8_t taken = between_.exchange(showing_, std::memory_order_acq_rel);
        showing_ = taken & ~fresh;
        any_shown_ = true;
    }
    return any_shown_ ? &slots_[showing_] : nullptr;
}

}  // namespace plyswap::platform
