// Batches of records worked on by helper threads and taken back in the
// order they were given, so the output is written in its order while the
// work on it is shared between the processor's cores. The batches go round
// a ring whose buffers are kept from one batch to the next.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <utility>
#include <vector>

namespace plyswap::stream {

struct Batch {
    // The batch's input bytes: a view of the input where it is read in
    // place (its mapping), else of `input`, their copy.
    std::span<const std::uint8_t> bytes;
    std::vector<std::uint8_t> input;
    std::vector<std::uint8_t> output;
    std::int64_t first_record = 0;  // counted through the whole body
    std::int64_t records = 0;
    std::uint64_t first_line = 0;  // of a text input
    // Set by the work: every record walked as the one-thread walk would,
    // with nothing the batch alone cannot judge.
    bool plain = false;
    bool negative_count = false;
    // Its place in the pool's ring, the same each time round: for what the
    // work keeps beside the batch.
    std::size_t slot = 0;
};

class BatchPool {
public:
    // `work` runs on the helpers, one batch at a time each, with at most
    // `batches` given and not yet taken (at least 1). Fewer helpers start
    // when the system cannot start them all (see helpers()).
    BatchPool(std::size_t helpers, std::size_t batches, std::function<void(Batch&)> work);
    // A ring of 2 * helpers + 1 batches: each helper busy with one, one
    // ready for it, and one being taken.
    BatchPool(std::size_t helpers, std::function<void(Batch&)> work)
        : BatchPool(helpers, 2 * helpers + 1, std::move(work)) {}
    ~BatchPool();
    BatchPool(const BatchPool&) = delete;
    BatchPool& operator=(const BatchPool&) = delete;

    // The helpers that started, and the batches of the ring.
    std::size_t helpers() const { return helpers_.size(); }
    std::size_t batches() const { return ring_.size(); }
    // Whether another batch may be given now.
    bool has_room() const { return given_ - taken_ < ring_.size(); }
    bool empty() const { return given_ == taken_; }
    // The next batch to fill, then give (has_room() must hold).
    Batch& next_to_fill() { return ring_[given_ % ring_.size()].batch; }
    void give();
    // The oldest batch given, once its work is done; valid until the next
    // take. What the work threw on its helper (memory that could not be
    // had, say) is thrown here.
    Batch& take();
    // Waits for every batch given and forgets them.
    void drop_all();

private:
    // Pinned to `processor` (none: -1) while it runs.
    void run(int processor);

    struct Slot {
        Batch batch;
        bool done = false;
        std::exception_ptr thrown;
    };
    std::function<void(Batch&)> work_;
    std::vector<Slot> ring_;
    std::mutex lock_;
    std::condition_variable work_ready_;
    std::condition_variable work_done_;
    std::uint64_t given_ = 0;    // batches given so far
    std::uint64_t started_ = 0;  // batches a helper has started
    std::uint64_t taken_ = 0;    // batches taken back
    bool stopping_ = false;
    std::vector<std::thread> helpers_;
};

}  // namespace plyswap::stream
