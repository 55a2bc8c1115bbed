// Sleeps, so that waiting loops can be driven by tests.
#pragma once

namespace plyswap::platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Sleeps about this many milliseconds; 0 gives up the processor.
    virtual void sleep_ms(unsigned milliseconds) = 0;
};

}  // namespace plyswap::platform
