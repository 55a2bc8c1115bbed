// Sharing batches among helpers: how many and how large for any number of
// helpers, and text lines given out in batches to the end of a body however
// many more batches are in flight than the input's buffer holds.
#include "stream/shared_batches.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "support/memory_streams.h"

namespace plyswap::testing {
namespace {

TEST(SharedBatches, BatchMemoryIsBoundedWhateverTheHelpers) {
    stream::BatchedWalk asked;
    for (const std::size_t helpers : {0, 1, 2, 3, 8, 15, 64, 1000, 100000}) {
        SCOPED_TRACE("helpers " + std::to_string(helpers));
        asked.helpers = helpers;
        const stream::BatchSizing sizing = stream::size_batches(asked);
        EXPECT_LE(sizing.helpers, helpers);
        EXPECT_LE(sizing.batch_bytes, asked.batch_bytes);
        EXPECT_GE(sizing.batch_bytes, std::size_t{32} << 10);
        // Every batch in flight within the bytes allowed, or three batches
        // of the smallest size.
        EXPECT_LE(sizing.batches * sizing.batch_bytes,
                  std::max(asked.bytes_in_flight, 3 * sizing.batch_bytes));
        if (helpers >= 2) {
            // A batch to spare for each helper beyond the one it works on.
            EXPECT_GT(sizing.batches, sizing.helpers);
            EXPECT_GE(sizing.helpers, 2u);
        }
    }
    // Few helpers keep the batches as large as asked.
    asked.helpers = 2;
    EXPECT_EQ(stream::size_batches(asked).batch_bytes, asked.batch_bytes);
    EXPECT_EQ(stream::size_batches(asked).batches, 5u);
}

TEST(SharedBatches, MoreBatchesInFlightThanTheBufferHoldsGoOnToTheLastRecords) {
    constexpr std::int64_t lines = 2000;
    std::string text;
    for (std::int64_t i = 0; i < lines; ++i) {
        text += std::to_string(i * 7919 % 100000) + "\n";
    }
    for (const std::size_t helpers : {2, 8, 14}) {
        SCOPED_TRACE("helpers " + std::to_string(helpers));
        MemoryInput in(bytes_of(text));
        stream::InputWindow input(in, 1024);  // holds two batches of 512
        stream::BatchSizing sizing;
        sizing.helpers = helpers;
        sizing.batches = 2 * helpers + 1;
        sizing.batch_bytes = 512;
        std::atomic<std::int64_t> worked{0};
        std::int64_t taken_lines = 0;
        std::int64_t next_first = 0;
        bool in_order = true;
        const stream::SharedEnd end = stream::share_batches(
            input, sizing, 1,
            [&](stream::Batch& batch) {
                batch.plain = true;
                worked += batch.records;
            },
            [&](std::span<const std::uint8_t> bytes, std::int64_t given, stream::Batch& batch) {
                return stream::cut_text_lines(bytes, sizing.batch_bytes, false, lines - given,
                                              batch);
            },
            [&](stream::Batch& batch) {
                in_order = in_order && batch.first_record == next_first;
                next_first += batch.records;
                taken_lines += batch.records;
                return stream::TakenBatch::next;
            });
        EXPECT_TRUE(in_order);
        EXPECT_FALSE(end.stopped);
        EXPECT_EQ(end.records, taken_lines);
        EXPECT_EQ(worked.load(), taken_lines);
        EXPECT_EQ(end.line, 1 + static_cast<std::uint64_t>(taken_lines));
        // Only the lines of the last batch are left to the caller.
        EXPECT_GT(taken_lines, lines - 200);
        EXPECT_LE(taken_lines, lines);
        // What is left starts at the first line not taken.
        const std::string left(input.bytes().begin(), input.bytes().end());
        std::size_t at = 0;
        for (std::int64_t i = 0; i < taken_lines; ++i) {
            at = text.find('\n', at) + 1;
        }
        EXPECT_EQ(text.compare(at, left.size(), left), 0);
    }
}

}  // namespace
}  // namespace plyswap::testing
