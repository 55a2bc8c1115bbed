#include "platform/system_process.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace plyswap::platform {

void SystemProcess::exit_process(int status) {
    // Ends at once, from any thread, without running destructors of objects
    // that other threads may still be using.
    std::_Exit(status);
}

void SystemProcess::park_forever() {
    for (;;) {
        std::this_thread::sleep_for(std::chrono::hours(1));
    }
}

}  // namespace plyswap::platform
