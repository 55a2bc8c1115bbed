/*
 * Sleeps for at least the time asked; zero only offers the processor to other threads.
 */
#include "platform/system_clock.h"

#include <chrono>
#include <thread>

namespace plyswap::platform {

void SystemClock::sleep_ms(unsigned milliseconds) {
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace plyswap::platform
