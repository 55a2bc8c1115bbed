// Threads held on one processor: which processor each thread of a job is
// given, and a pin that holds the thread there only while it lives.
#include "platform/processor_pin.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace plyswap::platform {
namespace {

std::vector<int> allowed_now() {
    cpu_set_t set;
    CPU_ZERO(&set);
    EXPECT_EQ(::pthread_getaffinity_np(::pthread_self(), sizeof set, &set), 0);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set)) {
            cpus.push_back(cpu);
        }
    }
    return cpus;
}

TEST(ProcessorPin, EachThreadOfAJobItsOwnProcessorRoundThemAgain) {
    const std::vector<int> ids{5, 2, 9};
    struct Case {
        std::size_t threads, index;
        int expected;
    };
    for (const Case& c : std::vector<Case>{{1, 0, -1},  // a job of one thread is left alone
                                           {2, 0, 5},
                                           {2, 1, 2},
                                           {3, 2, 9},
                                           {4, 3, 5},  // past the processors, round again
                                           {8, 7, 2}}) {
        EXPECT_EQ(processor_for(ids, c.threads, c.index), c.expected)
            << c.threads << " threads, thread " << c.index;
    }
    EXPECT_EQ(processor_for({}, 4, 1), -1);
}

TEST(ProcessorPin, HoldsTheThreadOnOneProcessorWhileItLivesOnly) {
    // On a thread of its own, so that the test's thread is never pinned.
    std::thread([] {
        const std::vector<int> before = allowed_now();
        const std::vector<int>& ids = processor_ids();
        ASSERT_FALSE(ids.empty());
        // The process's processors, in some order.
        std::vector<int> sorted = ids;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, before);
        const int last = ids.back();
        {
            const ProcessorPin pin(last);
            EXPECT_TRUE(pin.pinned());
            EXPECT_EQ(allowed_now(), std::vector<int>{last});
            EXPECT_EQ(::sched_getcpu(), last);
            // A thread started now has the one processor, and the list read
            // before is still the whole.
            std::vector<int> inherited;
            std::thread([&inherited] { inherited = allowed_now(); }).join();
            EXPECT_EQ(inherited, std::vector<int>{last});
            EXPECT_EQ(processor_ids().size(), before.size());
        }
        EXPECT_EQ(allowed_now(), before);
        const ProcessorPin none(-1);
        EXPECT_FALSE(none.pinned());
        EXPECT_EQ(allowed_now(), before);
    }).join();
}

}  // namespace
}  // namespace plyswap::platform
