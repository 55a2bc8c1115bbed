/*
 * Closes the held descriptor at most once, by forgetting its number.
 */
#include "platform/descriptor.h"

#include <unistd.h>

namespace plyswap::platform {

void Descriptor::reset() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
}

}  // namespace plyswap::platform
