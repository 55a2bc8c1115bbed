// The processors a process may use, from a faked affinity mask and faked
// cgroup files.
#include "platform/usable_processors.h"

#include <gtest/gtest.h>

#include <map>

namespace plyswap::platform {
namespace {

// The readings answer from the arguments alone, not from the machine's own mask or files. Both
// lambdas capture copies, so the readings stay usable after the arguments are gone.
ProcessorReadings faked(std::optional<std::size_t> affinity,
                        std::map<std::string, std::string> files) {
    ProcessorReadings readings;
    // An empty optional passes through unchanged and stands for an affinity that could not be
    // read.
    readings.affinity = [affinity] { return affinity; };
    readings.read_file = [files](const std::string& path) -> std::optional<std::string> {
        const auto found = files.find(path);
        if (found == files.end()) {
            // A path absent from the map reads as a file that cannot be read, so a case lists only
            // the files its cgroup setup has.
            return std::nullopt;
        }
        return found->second;
    };
    return readings;
}

TEST(UsableProcessorsTest, AffinityBoundedByTheTightestQuota) {
    struct Case {
        const char* name;
        std::optional<std::size_t> affinity;
        std::map<std::string, std::string> files;
        std::size_t want;
    };
    // A quota divided by its period gives processors, rounded up: 150000 over 100000 is 1.5 and
    // counts as 2, while 50000 over 100000 is 0.5 and counts as 1. The smaller of that and the
    // affinity wins, so 800000 over 100000 with an affinity of 3 gives 3. Parent groups bind too:
    // /jobs/one and the root say max, /jobs allows 4, so 4 of 16 remain. The word max, a v1 quota
    // of -1 and garbage set no bound.
    const Case cases[] = {
        {"affinity alone", 6, {}, 6},
        {"one processor", 1, {{"/proc/self/cgroup", "0::/\n"}}, 1},
        {"v2 without a quota",
         8,
         {{"/proc/self/cgroup", "0::/\n"}, {"/sys/fs/cgroup/cpu.max", "max 100000\n"}},
         8},
        {"v2 quota of two",
         8,
         {{"/proc/self/cgroup", "0::/\n"}, {"/sys/fs/cgroup/cpu.max", "200000 100000\n"}},
         2},
        {"v2 part of a processor counts whole",
         8,
         {{"/proc/self/cgroup", "0::/\n"}, {"/sys/fs/cgroup/cpu.max", "150000 100000\n"}},
         2},
        {"v2 quota below one processor",
         8,
         {{"/proc/self/cgroup", "0::/\n"}, {"/sys/fs/cgroup/cpu.max", "50000 100000\n"}},
         1},
        {"v2 quota above the affinity",
         3,
         {{"/proc/self/cgroup", "0::/\n"}, {"/sys/fs/cgroup/cpu.max", "800000 100000\n"}},
         3},
        {"v2 quota on a parent group binds",
         16,
         {{"/proc/self/cgroup", "0::/jobs/one\n"},
          {"/sys/fs/cgroup/jobs/one/cpu.max", "max 100000\n"},
          {"/sys/fs/cgroup/jobs/cpu.max", "400000 100000\n"},
          {"/sys/fs/cgroup/cpu.max", "max 100000\n"}},
         4},
        {"v2 group the mount does not show",
         16,
         {{"/proc/self/cgroup", "0::/docker/abc\n"}, {"/sys/fs/cgroup/cpu.max", "300000 100000\n"}},
         3},
        {"v2 beside v1 controllers",
         16,
         {{"/proc/self/cgroup", "1:cpu:/\n0::/\n"},
          {"/sys/fs/cgroup/cpu/cpu.cfs_quota_us", "-1\n"},
          {"/sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n"},
          {"/sys/fs/cgroup/unified/cpu.max", "500000 100000\n"}},
         5},
        {"v2 unreadable quota ignored",
         4,
         {{"/proc/self/cgroup", "0::/\n"}, {"/sys/fs/cgroup/cpu.max", "garbage\n"}},
         4},
        {"v1 quota",
         12,
         {{"/proc/self/cgroup", "12:memory:/x\n4:cpu,cpuacct:/x\n"},
          {"/sys/fs/cgroup/cpu,cpuacct/x/cpu.cfs_quota_us", "250000\n"},
          {"/sys/fs/cgroup/cpu,cpuacct/x/cpu.cfs_period_us", "100000\n"}},
         3},
        {"v1 without a quota",
         12,
         {{"/proc/self/cgroup", "4:cpu,cpuacct:/\n"},
          {"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "-1\n"},
          {"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"}},
         12},
        {"v1 through the cpu mount",
         12,
         {{"/proc/self/cgroup", "3:cpuacct,cpu:/\n"},
          {"/sys/fs/cgroup/cpu/cpu.cfs_quota_us", "100000\n"},
          {"/sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n"}},
         1},
        {"v1 cpuset is not cpu",
         12,
         {{"/proc/self/cgroup", "5:cpuset:/\n"},
          {"/sys/fs/cgroup/cpuset/cpu.cfs_quota_us", "100000\n"},
          {"/sys/fs/cgroup/cpuset/cpu.cfs_period_us", "100000\n"}},
         12},
    };
    for (const Case& c : cases) {
        // All cases fail at the same source line, so the name is what tells them apart in the
        // output.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(usable_processors(faked(c.affinity, c.files)), c.want);
    }
}

TEST(UsableProcessorsTest, WithoutAnAffinityReadingTheOnlineProcessorsStillObeyTheQuota) {
    // A quota of one processor makes the answer 1 however many processors the machine running the
    // test has.
    const std::size_t count =
        usable_processors(faked(std::nullopt, {{"/proc/self/cgroup", "0::/\n"},
                                               {"/sys/fs/cgroup/cpu.max", "100000 100000\n"}}));
    EXPECT_EQ(count, 1u);
    // With no quota either, the count depends on the machine, so only the lower bound can be
    // checked.
    EXPECT_GE(usable_processors(faked(std::nullopt, {})), 1u);
}

TEST(UsableProcessorsTest, OneProcessorMeansNoHelper) {
    // A lone processor gets no helper, while the larger counts tested come back unchanged: 2 gives
    // 2, not 1.
    EXPECT_EQ(batch_helpers(1), 0u);
    EXPECT_EQ(batch_helpers(2), 2u);
    EXPECT_EQ(batch_helpers(15), 15u);
}

}  // namespace
}  // namespace plyswap::platform
