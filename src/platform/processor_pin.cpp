/*
 * Spreads threads over processors: processor_for picks an entry of processor_ids by thread index,
 * and a ProcessorPin holds the calling thread there until destroyed. A pick of -1 leaves the
 * thread unpinned.
 */
#include "platform/processor_pin.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cstring>

namespace plyswap::platform {

static_assert(sizeof(cpu_set_t) <= 128, "the kept set must hold the system's");

namespace {

std::vector<int> read_processor_ids() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> ids;
    if (::sched_getaffinity(0, sizeof set, &set) != 0) {
        return ids;
    }
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set)) {
            ids.push_back(cpu);
        }
    }
    // The processor running this call goes first, in cyclic order: on 2, {0, 1, 2, 3} becomes {2,
    // 3, 0, 1}.
    const auto here = std::find(ids.begin(), ids.end(), ::sched_getcpu());
    if (here != ids.end()) {
        std::rotate(ids.begin(), here, ids.end());
    }
    return ids;
}

}  // namespace

// Read on the first call and kept, so that call must not come from a thread already pinned.
const std::vector<int>& processor_ids() {
    static const std::vector<int> ids = read_processor_ids();
    return ids;
}

ProcessorPin::ProcessorPin(int processor) {
    if (processor < 0 || processor >= CPU_SETSIZE) {
        return;
    }
    cpu_set_t before;
    CPU_ZERO(&before);
    if (::pthread_getaffinity_np(::pthread_self(), sizeof before, &before) != 0) {
        return;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor, &one);
    if (::pthread_setaffinity_np(::pthread_self(), sizeof one, &one) != 0) {
        return;
    }
    std::memcpy(before_, &before, sizeof before);
    pinned_ = true;
}

// Must run on the pinned thread, as the old set goes to the caller.
ProcessorPin::~ProcessorPin() {
    if (!pinned_) {
        return;
    }
    cpu_set_t before;
    std::memcpy(&before, before_, sizeof before);
    ::pthread_setaffinity_np(::pthread_self(), sizeof before, &before);
}

int processor_for(const std::vector<int>& ids, std::size_t threads, std::size_t index) {
    if (threads < 2 || ids.empty()) {
        return -1;
    }
    // Extra threads wrap round: with four ids, index 5 takes ids[1].
    return ids[index % ids.size()];
}

}  // namespace plyswap::platform
