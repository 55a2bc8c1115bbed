/*
 * Reads and converts blocks of records on a helper thread so that they can be ready when the taker
 * asks. The helper follows a chain of requests, the later ones worked out from the block before,
 * and fills a ring in order; the taker starts the chain and takes blocks from the head. The lock
 * guards the ring's counts and requests but is released while a block is read and converted. A
 * request that does not match the head drops the ring, and a new start is then needed.
 */
#include "window_tool/read_ahead.h"

#include <algorithm>

namespace plyswap::window_tool {

void prepare_block(PreparedBlock& block, const BlockReader& read, std::int64_t offset,
                   std::size_t wanted, std::span<const ply::PropertyLayout> properties,
                   std::int64_t most, bool input_is_big_endian) {
    block.real = read(offset, std::span<std::uint8_t>(block.input.data(), wanted));
    // Blocks are reused, so an earlier result must not survive a failed or empty read.
    block.converted = {};
    if (block.real && *block.real > 0) {
        block.converted = codec::convert_records(
            properties, std::span<const std::uint8_t>(block.input.data(), *block.real),
            block.output.data(), most, input_is_big_endian);
    }
}

std::size_t wanted_bytes(std::span<const ply::PropertyLayout> properties, std::int64_t most,
                         std::size_t block_bytes) {
    if (ply::has_lists(properties)) {
        return block_bytes;
    }
    // Records of one size: as many whole ones as are wanted and fit.
    const std::size_t record = ply::bytes_without_list_items(properties);
    if (record == 0 || most <= 0) {
        return 0;
    }
    // With 15-byte records and 64-byte blocks four fit: 10 wanted records give 60 bytes, 3 give
    // 45.
    const std::size_t fit = block_bytes / record;
    const std::size_t records =
        most < static_cast<std::int64_t>(fit) ? static_cast<std::size_t>(most) : fit;
    return records * record;
}

std::optional<BlockRequest> next_request(const BlockRequest& request, const PreparedBlock& block,
                                         std::size_t block_bytes) {
    const codec::ConvertedRecords& converted = block.converted;
    // The chain ends at a failed or short read, when no record was converted, or when the last
    // wanted record is done.
    if (!block.real || *block.real < request.wanted || converted.records == 0 ||
        converted.records >= request.most) {
        return std::nullopt;
    }
    BlockRequest next = request;
    // Moves on by the bytes converted, not those read, so a record cut off at the block's end is
    // read again whole.
    next.offset += static_cast<std::int64_t>(converted.bytes);
    next.most -= converted.records;
    next.wanted = wanted_bytes(request.properties, next.most, block_bytes);
    if (next.wanted == 0) {
        return std::nullopt;
    }
    return next;
}

// The ring has at least two blocks, because the taker may hold one while the helper fills another.
ReadAhead::ReadAhead(BlockReader read, std::size_t block_bytes, std::size_t ring_blocks,
                     bool input_is_big_endian)
    : read_(std::move(read)),
      block_bytes_(block_bytes),
      input_is_big_endian_(input_is_big_endian),
      ring_(std::max<std::size_t>(ring_blocks, 2)),
      requests_(ring_.size()),
      half_(std::max<std::size_t>(ring_.size() / 2, 1)) {
    for (PreparedBlock& block : ring_) {
        block.input.allocate(block_bytes);
        block.output.allocate(block_bytes);
    }
    thread_ = std::thread([this] { run(); });
}

ReadAhead::~ReadAhead() {
    {
        const std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    helper_wake_.notify_one();
    thread_.join();
}

std::size_t ReadAhead::free_blocks() const {
    return ring_.size() - ready_ - (holding_ ? 1 : 0);
}

bool ReadAhead::helper_may_go_on() const {
    // After filling the ring the helper sleeps until half is free, so it is not woken for each
    // block taken: with 8 blocks it goes on at 4.
    return wanted_next_.has_value() && free_blocks() >= half_;
}

void ReadAhead::drop_all() {
    ready_ = 0;
    wanted_next_.reset();
    // Tells a helper that is filling a block without the lock that its result is no longer wanted.
    ++run_number_;
}

void ReadAhead::start(const BlockRequest& request) {
    {
        const std::lock_guard<std::mutex> guard(lock_);
        holding_ = false;
        drop_all();
        wanted_next_ = request;
        if (!helper_waits_) {
            // A helper at work needs no wake: it sees the new request when it next takes the lock.
            return;
        }
    }
    helper_wake_.notify_one();
}

PreparedBlock* ReadAhead::take(const BlockRequest& request) {
    std::unique_lock<std::mutex> guard(lock_);
    holding_ = false;
    if (ready_ == 0 && wanted_next_ && *wanted_next_ == request) {
        // On its way: wait until half the ring is ready, or the run ends.
        taker_waits_ = true;
        taker_wake_.wait(guard, [this] { return ready_ >= half_ || !wanted_next_; });
        taker_waits_ = false;
    }
    if (ready_ == 0 || !(requests_[head_] == request)) {
        drop_all();
        return nullptr;
    }
    const std::size_t taken = head_;
    head_ = (head_ + 1) % ring_.size();
    --ready_;
    holding_ = true;
    const bool wake_helper = helper_waits_ && helper_may_go_on();
    guard.unlock();
    if (wake_helper) {
        helper_wake_.notify_one();
    }
    // The taker may use the block until its next take or start, which gives it back to the ring.
    return &ring_[taken];
}

void ReadAhead::run() {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        if (!stopping_ && (!wanted_next_ || free_blocks() == 0)) {
            helper_waits_ = true;
            helper_wake_.wait(guard, [this] { return stopping_ || helper_may_go_on(); });
            helper_waits_ = false;
        }
        if (stopping_) {
            return;
        }
        const BlockRequest request = *wanted_next_;
        const std::uint64_t run = run_number_;
        // The sum stays while the taker takes; a drop changes the run.
        const std::size_t index = (head_ + ready_) % ring_.size();
        guard.unlock();
        prepare_block(ring_[index], read_, request.offset, request.wanted, request.properties,
                      request.most, input_is_big_endian_);
        guard.lock();
        if (run != run_number_) {
            continue;  // dropped meanwhile
        }
        requests_[index] = request;
        ++ready_;
        wanted_next_ = next_request(request, ring_[index], block_bytes_);
        // The chain's end wakes the taker even with less than half ready, since no further block
        // would come.
        if (taker_waits_ && (ready_ >= half_ || !wanted_next_)) {
            taker_wake_.notify_one();
        }
    }
}

}  // namespace plyswap::window_tool
