// The shared flags by which the three threads coordinate a pause, a stop and
// the end of the run. Each is one atomic word: one side stores it whole, the
// others poll it.
#pragma once

#include <atomic>
#include <cstdint>

namespace plyswap::runtime {

struct RunControl {
    // The error code the next statement check will report, or 0.
    std::atomic<std::uint32_t> pending_error{0};
    // Nonzero when the statement check has something to do.
    std::atomic<std::uint32_t> event_flag{0};
    // Line number of the statement whose check found the pending error.
    std::atomic<std::uint32_t> error_line{0};
    // Paused by the Pause key; the next key resumes.
    std::atomic<bool> suspended{false};
    // Every activity of the program thread must stop. Never cleared.
    std::atomic<bool> stop_request{false};
    // The program has finished or must finish. Never cleared.
    std::atomic<bool> end_request{false};
    // The program thread has stopped for good. Never cleared.
    std::atomic<bool> halted{false};
};

}  // namespace plyswap::runtime
