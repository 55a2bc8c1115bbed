// How many processors this process may keep busy at once: those its CPU
// affinity allows, fewer where a cgroup's CPU quota (v2 `cpu.max`, v1
// `cpu.cfs_quota_us` over `cpu.cfs_period_us`) grants less time than that.
// Helper threads past this count only wait for a turn.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace plyswap::platform {

// Where the count is read from, replaceable in tests.
struct ProcessorReadings {
    // Processors in the affinity mask; none when it cannot be read.
    std::function<std::optional<std::size_t>()> affinity;
    // A file's whole text (/proc/self/cgroup, a cgroup's files); none when
    // it cannot be read.
    std::function<std::optional<std::string>(const std::string& path)> read_file;
};

// The readings of this process on this system.
ProcessorReadings system_processor_readings();

// At least 1. Without an affinity reading, the processors online.
std::size_t usable_processors(const ProcessorReadings& readings);
std::size_t usable_processors();

// Helper threads for work shared out in batches: one a usable processor,
// none with one processor alone, where the calling thread does it all.
std::size_t batch_helpers(std::size_t processors);

}  // namespace plyswap::platform
