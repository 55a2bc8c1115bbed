/*
 * Takes the smaller of two figures: the processors in the affinity mask and the tightest CPU quota
 * on the process's cgroups. Each line of the cgroup file becomes candidate folders, each folder
 * may yield a limit, and `lower` folds these into one. A missing file or an unlimited group is an
 * empty optional throughout and changes nothing. The readings come in as two callables; only the
 * count of processors online, used when the affinity gives nothing, is asked of the system
 * directly.
 */
#include "platform/usable_processors.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

#include "platform/processor_pin.h"

namespace plyswap::platform {

namespace {

constexpr std::string_view cgroup_root = "/sys/fs/cgroup";

// Stops at the first byte that is no digit, so the line feed ending a cgroup file does no harm.
// Text with no number at its start, such as "max", and a number out of range both give none.
std::optional<long long> number_at_start(std::string_view text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) {
        return std::nullopt;
    }
    return value;
}

// Processors a quota over a period grants: a part of one counts as one.
std::size_t processors_of(long long quota, long long period) {
    // Rounds up: 250000 over 100000 is 349999 / 100000, so 3. The period must be above zero, which
    // both callers check first.
    return static_cast<std::size_t>(std::max(1LL, (quota + period - 1) / period));
}

// "max 100000" grants no limit; "150000 100000" grants two processors.
std::optional<std::size_t> v2_limit(std::string_view cpu_max) {
    const std::size_t space = cpu_max.find(' ');
    if (space == std::string_view::npos) {
        return std::nullopt;
    }
    const auto quota = number_at_start(cpu_max.substr(0, space));
    const auto period = number_at_start(cpu_max.substr(space + 1));
    // "max" has already failed to read as a number, so an unlimited group leaves here with no
    // limit.
    if (!quota || !period || *quota <= 0 || *period <= 0) {
        return std::nullopt;
    }
    return processors_of(*quota, *period);
}

// Version 1 keeps quota and period in two files, and either one missing means this folder sets no
// limit.
std::optional<std::size_t> v1_limit(const ProcessorReadings& readings, const std::string& folder) {
    const auto quota_text = readings.read_file(folder + "/cpu.cfs_quota_us");
    const auto period_text = readings.read_file(folder + "/cpu.cfs_period_us");
    if (!quota_text || !period_text) {
        return std::nullopt;
    }
    const auto quota = number_at_start(*quota_text);
    const auto period = number_at_start(*period_text);
    if (!quota || !period || *quota <= 0 || *period <= 0) {
        return std::nullopt;  // -1: no quota
    }
    return processors_of(*quota, *period);
}

// The group's folder and each folder above it, up to `mount`: a quota set
// on any of them binds the process. A path the mount does not show (a
// container's view) is passed over on the way up.
std::vector<std::string> folders_up(const std::string& mount, std::string_view path) {
    std::vector<std::string> folders;
    std::string at(path);
    // The root group "/" becomes empty here, so that only the mount itself is visited.
    while (!at.empty() && at.back() == '/') {
        at.pop_back();
    }
    for (;;) {
        // For "/a/b" this gives mount/a/b, mount/a and then the mount, the empty path ending the
        // loop. Each cut needs a slash to find, so a path that is not empty has to begin with one.
        folders.push_back(mount + at);
        if (at.empty()) {
            return folders;
        }
        at.resize(at.rfind('/'));
    }
}

// An empty `limit` stands for no limit yet, so the first one found is taken whatever its size.
void lower(std::optional<std::size_t>& limit, std::optional<std::size_t> found) {
    if (found && (!limit || *found < *limit)) {
        limit = found;
    }
}

// The tightest quota of the groups /proc/self/cgroup names, v2 and v1.
std::optional<std::size_t> cgroup_limit(const ProcessorReadings& readings) {
    const auto groups = readings.read_file("/proc/self/cgroup");
    if (!groups) {
        return std::nullopt;
    }
    std::optional<std::size_t> limit;
    std::istringstream lines(*groups);
    std::string line;
    while (std::getline(lines, line)) {
        // A line reads number:controllers:path. Only the first two colons divide it, so a path may
        // hold colons of its own.
        const std::size_t first = line.find(':');
        const std::size_t second =
            first == std::string::npos ? std::string::npos : line.find(':', first + 1);
        if (second == std::string::npos) {
            continue;
        }
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string_view path = std::string_view(line).substr(second + 1);
        // No controllers named, as in "0::/user.slice", marks the v2 group.
        if (controllers.empty()) {
            // Mounted at the root, or beside the v1 controllers (hybrid).
            for (const std::string& mount :
                 {std::string(cgroup_root), std::string(cgroup_root) + "/unified"}) {
                for (const std::string& folder : folders_up(mount, path)) {
                    if (const auto text = readings.read_file(folder + "/cpu.max")) {
                        lower(limit, v2_limit(*text));
                    }
                }
            }
            continue;
        }
        // The added commas make the search match a whole name: "cpu,cpuacct" is found, while
        // "cpuset" is not.
        const std::string listed = "," + controllers + ",";
        if (listed.find(",cpu,") == std::string::npos) {
            continue;
        }
        // The v1 folder may be named after the whole controller list or after "cpu" alone, so both
        // are tried.
        for (const std::string& mount :
             {std::string(cgroup_root) + "/" + controllers, std::string(cgroup_root) + "/cpu"}) {
            for (const std::string& folder : folders_up(mount, path)) {
                lower(limit, v1_limit(readings, folder));
            }
        }
    }
    return limit;
}

}  // namespace

ProcessorReadings system_processor_readings() {
    ProcessorReadings readings;
    // The mask as the process was given it, whatever thread is pinned now.
    readings.affinity = []() -> std::optional<std::size_t> {
        const std::vector<int>& ids = processor_ids();
        if (ids.empty()) {
            return std::nullopt;
        }
        return ids.size();
    };
    readings.read_file = [](const std::string& path) -> std::optional<std::string> {
        std::ifstream file(path);
        if (!file) {
            return std::nullopt;
        }
        // Read to the end of the stream rather than to a size asked beforehand, as files under
        // /proc report a size of zero.
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    };
    return readings;
}

std::size_t usable_processors(const ProcessorReadings& readings) {
    std::optional<std::size_t> count = readings.affinity();
    // An empty mask counts as unread; from here on `count` holds a value, so a quota can only
    // reduce it.
    if (!count || *count == 0) {
        const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
        count = online > 0 ? static_cast<std::size_t>(online) : 1;
    }
    // With 8 processors in the mask and a quota of 150000 over 100000, the count falls to 2.
    lower(count, cgroup_limit(readings));
    return std::max<std::size_t>(*count, 1);
}

std::size_t usable_processors() {
    return usable_processors(system_processor_readings());
}

std::size_t batch_helpers(std::size_t processors) {
    return processors >= 2 ? processors : 0;
}

}  // namespace plyswap::platform
