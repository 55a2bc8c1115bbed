// The read-ahead ring on its own, over an in-memory input of known bytes:
// every block taken is whole and holds the right bytes, read once and only
// once, round the ring and across its wrap; a start elsewhere drops what was
// read ahead; a failed read ends the run there.
#include "window_tool/read_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>

namespace plyswap::window_tool {
namespace {

constexpr std::size_t block_bytes = 64;
// Records of one 4-byte value: 16 to a block.
constexpr std::size_t record_bytes = 4;
constexpr std::int64_t records_per_block = block_bytes / record_bytes;

// An input of `blocks` blocks whose bytes follow no block's period, served
// to the helper thread; counts how often each offset is read, and may fail
// the read of one block.
class MemoryInput {
public:
    explicit MemoryInput(std::size_t blocks) : bytes_(blocks * block_bytes) {
        for (std::size_t i = 0; i < bytes_.size(); ++i) {
            bytes_[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
        }
    }

    void fail_block(std::size_t block) { failing_offset_ = std::int64_t(block * block_bytes); }

    BlockReader reader() {
        return [this](std::int64_t offset, std::span<std::uint8_t> buffer) {
            std::unique_lock<std::mutex> guard(lock_);
            ++reads_[offset];
            read_.notify_all();
            if (offset == failing_offset_) {
                return std::optional<std::size_t>();
            }
            const std::size_t at = static_cast<std::size_t>(offset);
            const std::size_t count = std::min(buffer.size(), bytes_.size() - at);
            std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at), count, buffer.begin());
            return std::optional<std::size_t>(count);
        };
    }

    // Reads of each offset, by offset.
    std::map<std::int64_t, int> reads() const {
        const std::lock_guard<std::mutex> guard(lock_);
        return reads_;
    }

    // Waits until the read of block `index` has begun: the helper prepares
    // one block at a time, so every block before it of the run is ready.
    void wait_for_read_of(std::size_t index) {
        std::unique_lock<std::mutex> guard(lock_);
        read_.wait(guard, [&] { return reads_.count(std::int64_t(index * block_bytes)) > 0; });
    }

    std::span<const std::uint8_t> block(std::size_t index) const {
        return std::span<const std::uint8_t>(bytes_).subspan(index * block_bytes, block_bytes);
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::int64_t failing_offset_ = -1;
    mutable std::mutex lock_;
    std::condition_variable read_;
    std::map<std::int64_t, int> reads_;
};

const ply::PropertyLayout word{.is_list = false, .size = 4};
const ply::ElementLayout element{};

// The request for block `index` of a run over `blocks` blocks of records.
BlockRequest request_for(std::size_t index, std::size_t blocks) {
    return {.offset = std::int64_t(index * block_bytes),
            .element = &element,
            .properties = std::span<const ply::PropertyLayout>(&word, 1),
            .wanted = block_bytes,
            .most = std::int64_t(blocks - index) * records_per_block};
}

// Each 4-byte value of the block with its bytes reversed, worked out here.
std::vector<std::uint8_t> reversed_words(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> out(bytes.begin(), bytes.end());
    for (std::size_t at = 0; at < out.size(); at += record_bytes) {
        std::reverse(out.begin() + static_cast<std::ptrdiff_t>(at),
                     out.begin() + static_cast<std::ptrdiff_t>(at + record_bytes));
    }
    return out;
}

// Takes block `index` and checks it is whole, with the input's bytes and
// their conversion.
void expect_block(ReadAhead& ring, const MemoryInput& input, std::size_t index,
                  std::size_t blocks) {
    SCOPED_TRACE("block " + std::to_string(index));
    PreparedBlock* block = ring.take(request_for(index, blocks));
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->real, std::optional<std::size_t>(block_bytes));
    EXPECT_EQ(block->converted.records, records_per_block);
    EXPECT_EQ(block->converted.bytes, block_bytes);
    const auto expected = input.block(index);
    const std::span<const std::uint8_t> read(block->input.data(), block_bytes);
    EXPECT_TRUE(std::equal(read.begin(), read.end(), expected.begin(), expected.end()));
    const std::span<const std::uint8_t> converted(block->output.data(), block_bytes);
    EXPECT_EQ(std::vector<std::uint8_t>(converted.begin(), converted.end()),
              reversed_words(expected));
}

// The offsets of blocks first to last, each read once.
std::map<std::int64_t, int> each_read_once(std::size_t first, std::size_t last) {
    std::map<std::int64_t, int> reads;
    for (std::size_t index = first; index <= last; ++index) {
        reads[std::int64_t(index * block_bytes)] = 1;
    }
    return reads;
}

TEST(ReadAhead, EveryBlockIsTakenWholeAndReadOnceRoundTheRing) {
    struct Case {
        std::size_t ring;
        std::size_t blocks;
    };
    for (const Case c : {Case{2, 7}, Case{8, 20}, Case{8, 8}, Case{20, 20}, Case{20, 47}}) {
        SCOPED_TRACE("ring of " + std::to_string(c.ring) + ", " + std::to_string(c.blocks) +
                     " blocks");
        MemoryInput input(c.blocks);
        {
            ReadAhead ring(input.reader(), block_bytes, c.ring, false);
            ring.start(request_for(0, c.blocks));
            for (std::size_t index = 0; index < c.blocks; ++index) {
                expect_block(ring, input, index, c.blocks);
            }
        }
        EXPECT_EQ(input.reads(), each_read_once(0, c.blocks - 1));
    }
}

TEST(ReadAhead, AStartElsewhereDropsTheBlocksReadAhead) {
    constexpr std::size_t blocks = 30;
    constexpr std::size_t ring_blocks = 8;
    MemoryInput input(blocks);
    ReadAhead ring(input.reader(), block_bytes, ring_blocks, false);
    ring.start(request_for(0, blocks));
    for (std::size_t index = 0; index < 3; ++index) {
        expect_block(ring, input, index, blocks);
    }
    ring.start(request_for(20, blocks));
    for (std::size_t index = 20; index < blocks; ++index) {
        expect_block(ring, input, index, blocks);
    }
    // The run has ended with its last block: the helper reads no more.
    // Before the start elsewhere it may have read ahead up to the ring's
    // size past block 2, and no block twice.
    for (const auto& [offset, times] : input.reads()) {
        const auto index = static_cast<std::size_t>(offset) / block_bytes;
        SCOPED_TRACE("block " + std::to_string(index));
        EXPECT_TRUE(index < 3 + ring_blocks - 1 || index >= 20);
        EXPECT_EQ(times, 1);
    }
    // A take off the run ends it, dropping all it read ahead.
    ring.start(request_for(5, blocks));
    EXPECT_EQ(ring.take(request_for(6, blocks)), nullptr);
    EXPECT_EQ(ring.take(request_for(5, blocks)), nullptr);
}

// Blocks ready in the ring are only ever given for the request at its head:
// any other request gets nothing from the ring (its caller reads it
// afresh), though the block at the head lies ready.
TEST(ReadAhead, ARequestOtherThanTheHeadsGetsNothingFromTheRing) {
    constexpr std::size_t blocks = 30;
    MemoryInput input(blocks);
    ReadAhead ring(input.reader(), block_bytes, 8, false);
    ring.start(request_for(0, blocks));
    expect_block(ring, input, 0, blocks);
    // Blocks 1 and 2 ready, block 1 at the head.
    input.wait_for_read_of(3);
    EXPECT_EQ(ring.take(request_for(2, blocks)), nullptr);
    // The ring was dropped: a new start from there reads block 2 again.
    ring.start(request_for(2, blocks));
    expect_block(ring, input, 2, blocks);
    EXPECT_EQ(input.reads().at(std::int64_t(2 * block_bytes)), 2);
    // A request for the head's offset with another number of records is
    // another request.
    MemoryInput again(blocks);
    ReadAhead second(again.reader(), block_bytes, 8, false);
    second.start(request_for(0, blocks));
    expect_block(second, again, 0, blocks);
    again.wait_for_read_of(3);
    BlockRequest fewer = request_for(1, blocks);
    fewer.most -= 1;
    EXPECT_EQ(second.take(fewer), nullptr);
}

TEST(ReadAhead, AFailedReadEndsTheRunThere) {
    constexpr std::size_t blocks = 20;
    for (const std::size_t failing : {std::size_t{0}, std::size_t{5}, std::size_t{11}}) {
        SCOPED_TRACE("block " + std::to_string(failing) + " fails");
        MemoryInput input(blocks);
        input.fail_block(failing);
        {
            ReadAhead ring(input.reader(), block_bytes, 8, false);
            ring.start(request_for(0, blocks));
            for (std::size_t index = 0; index < failing; ++index) {
                expect_block(ring, input, index, blocks);
            }
            // The failed block is handed over as failed; nothing after it.
            const PreparedBlock* failed = ring.take(request_for(failing, blocks));
            ASSERT_NE(failed, nullptr);
            EXPECT_FALSE(failed->real.has_value());
            EXPECT_EQ(ring.take(request_for(failing + 1, blocks)), nullptr);
        }
        EXPECT_EQ(input.reads(), each_read_once(0, failing));
    }
}

}  // namespace
}  // namespace plyswap::window_tool
