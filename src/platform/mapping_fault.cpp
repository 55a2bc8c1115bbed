#include "platform/mapping_fault.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>

namespace plyswap::platform {

namespace {

// Lock-free, so the handler may read it: a slot is live while `begin` is
// not 0.
struct Guarded {
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> faulted{false};
    std::atomic<bool> taken{false};
};

constexpr int slot_count = 64;
Guarded guarded[slot_count];
std::once_flag installed;
std::uintptr_t page_bytes = 4096;  // set before the handler is installed

void on_bus_error(int, siginfo_t* info, void*) {
    const int saved_errno = errno;
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Guarded& slot : guarded) {
        const std::uintptr_t begin = slot.begin.load(std::memory_order_acquire);
        const std::uintptr_t end = slot.end.load(std::memory_order_acquire);
        if (begin == 0 || at < begin || at >= end) {
            continue;
        }
        // Zero pages over the rest of the mapping: the read that faulted
        // runs again and goes on, and every later one reads zeros too
        // rather than faulting page after page. mmap is a plain system
        // call here.
        const std::uintptr_t from = at & ~(page_bytes - 1);
        void* const zeros = ::mmap(reinterpret_cast<void*>(from), end - from, PROT_READ,
                                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        slot.faulted.store(true, std::memory_order_release);
        errno = saved_errno;
        if (zeros != MAP_FAILED) {
            return;
        }
        break;
    }
    // Not ours, or not mended: the fault comes again and ends the process.
    ::signal(SIGBUS, SIG_DFL);
    errno = saved_errno;
}

void install_handler() {
    page_bytes = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, nullptr);
}

}  // namespace

int guard_mapping(const void* begin, std::size_t length) {
    std::call_once(installed, install_handler);
    for (int s = 0; s < slot_count; ++s) {
        bool free = false;
        if (!guarded[s].taken.compare_exchange_strong(free, true)) {
            continue;
        }
        guarded[s].faulted.store(false);
        const auto at = reinterpret_cast<std::uintptr_t>(begin);
        guarded[s].end.store(at + length, std::memory_order_release);
        guarded[s].begin.store(at, std::memory_order_release);
        return s;
    }
    return -1;
}

void unguard_mapping(int slot) {
    if (slot < 0 || slot >= slot_count) {
        return;
    }
    guarded[slot].begin.store(0, std::memory_order_release);
    guarded[slot].end.store(0, std::memory_order_release);
    guarded[slot].taken.store(false);
}

bool mapping_faulted(int slot) {
    return slot >= 0 && slot < slot_count && guarded[slot].faulted.load(std::memory_order_acquire);
}

}  // namespace plyswap::platform
