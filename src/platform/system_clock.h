// The real clock: sleeps on the calling thread.
#pragma once

#include "platform/clock.h"

namespace plyswap::platform {

class SystemClock final : public Clock {
public:
    void sleep_ms(unsigned milliseconds) override;
};

}  // namespace plyswap::platform
