/*
 * Tests the queue of key entries for its capacity, its order and its use from two threads. push
 * returns false when the queue is full and pop returns nothing when it is empty, so neither waits
 * and callers have to retry. Entries are numbered, which makes a lost, repeated or reordered one
 * visible when it comes out.
 */
#include "console/keyboard_buffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace plyswap::console {
namespace {

// The two bytes always add up to 255, so swapped fields or halves of two different entries do not
// match. n must lie in 0 to 255.
KeyEntry numbered(int n) {
    return {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(255 - n)};
}

TEST(KeyboardBufferTest, HoldsFifteenKeysAndDropsTheSixteenth) {
    KeyboardBuffer buffer;
    EXPECT_TRUE(buffer.empty());
    for (int n = 0; n < 15; ++n) {
        EXPECT_TRUE(buffer.push(numbered(n))) << n;
    }
    // The refused key must leave the stored ones alone, which the pops below confirm by finding 0
    // to 14 in order.
    EXPECT_FALSE(buffer.push(numbered(15)));
    EXPECT_FALSE(buffer.empty());

    for (int n = 0; n < 15; ++n) {
        const auto entry = buffer.pop();
        ASSERT_TRUE(entry.has_value()) << n;
        EXPECT_EQ(entry->character, n);
        EXPECT_EQ(entry->scan, 255 - n);
    }
    EXPECT_FALSE(buffer.pop().has_value());
    EXPECT_TRUE(buffer.empty());
}

// Uneven bursts move the two indices past the end of the ring at every
// offset, with the ring both nearly empty and full when they wrap.
TEST(KeyboardBufferTest, WrapsAroundOverManyPushesAndPops) {
    KeyboardBuffer buffer;
    // Both count entries since the start, so their difference is the number now held.
    int next_in = 0;
    int next_out = 0;
    for (int round = 0; round < 200; ++round) {
        // Bursts run from 0 to 16 entries, so some exceed the capacity of 15 and must be refused
        // in part.
        const int burst = round % 17;
        for (int i = 0; i < burst; ++i) {
            const bool stored = buffer.push(numbered(next_in % 256));
            EXPECT_EQ(stored, next_in - next_out < 15) << "round " << round;
            if (stored) {
                ++next_in;
            }
        }
        for (int i = 0; i < (round * 7) % 16; ++i) {
            const auto entry = buffer.pop();
            ASSERT_EQ(entry.has_value(), next_out < next_in) << "round " << round;
            if (!entry) {
                break;
            }
            EXPECT_EQ(entry->character, next_out % 256);
            EXPECT_EQ(entry->scan, 255 - next_out % 256);
            ++next_out;
        }
    }
    EXPECT_GT(next_out, 16 * 20);  // the ring went round many times
}

TEST(KeyboardBufferTest, ConsumerThreadSeesEveryEntryOnceInOrder) {
    constexpr int count = 200'000;
    KeyboardBuffer buffer;
    // A broken ring could leave either side waiting for good; give up instead.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::atomic<bool> give_up{false};
    std::thread producer([&] {
        for (int n = 0; n < count && !give_up.load(); ++n) {
            // Retries the same entry until it is stored, so a full ring delays the sequence but
            // leaves no gap in it.
            while (!buffer.push(numbered(n % 256)) && !give_up.load()) {
                std::this_thread::yield();  // full: wait for the consumer
            }
        }
    });
    int received = 0;
    int mismatches = 0;
    while (received < count) {
        const auto entry = buffer.pop();
        if (!entry) {
            // The clock is read only when the ring is empty, so a consumer that keeps receiving is
            // never cut off.
            if (std::chrono::steady_clock::now() > deadline) {
                // Must be set before leaving, or the producer could spin on a full ring and join
                // would not return.
                give_up.store(true);
                break;
            }
            std::this_thread::yield();
            continue;
        }
        const KeyEntry expected = numbered(received % 256);
        if (entry->character != expected.character || entry->scan != expected.scan) {
            // Counted, not checked one by one, so a broken ring does not print up to 200,000
            // failures.
            ++mismatches;
        }
        ++received;
    }
    producer.join();
    EXPECT_EQ(received, count);
    EXPECT_EQ(mismatches, 0);
    EXPECT_TRUE(buffer.empty());
}

}  // namespace
}  // namespace plyswap::console
