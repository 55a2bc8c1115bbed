/*
 * Counts the processors in the calling thread's affinity mask; when that gives none, takes the
 * machine's count, or 1 if that is unknown too.
 */
#include "platform/usable_cores.h"

#include <sched.h>

#include <thread>

namespace plyswap::platform {

unsigned usable_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) {
            return static_cast<unsigned>(count);
        }
    }
    const unsigned machine = std::thread::hardware_concurrency();
    return machine > 0 ? machine : 1;
}

}  // namespace plyswap::platform
