/*
 * Shares work on batches between helper threads and hands the results back in the order given.
 * Three counters that only grow drive it: the caller moves given_ and taken_, the helpers
 * started_, and each modulo the ring's size names a slot. One thread must do all the giving and
 * taking, since has_room() and empty() read the counters without the lock.
 */
#include "stream/batch_pool.h"

#include <algorithm>
#include <utility>

#include "platform/processor_pin.h"
#include "stream/helper_thread.h"

namespace plyswap::stream {

BatchPool::BatchPool(std::size_t helpers, std::size_t batches, std::function<void(Batch&)> work)
    : work_(std::move(work)), ring_(std::max<std::size_t>(batches, 1)) {
    for (std::size_t slot = 0; slot < ring_.size(); ++slot) {
        ring_[slot].batch.slot = slot;
    }
    helpers_.reserve(helpers);
    // Each helper on a processor of its own, lest the system run them all on
    // one, from the one after the calling thread's round to it.
    const std::vector<int>& processors = platform::processor_ids();
    for (std::size_t i = 0; i < helpers; ++i) {
        const int processor = platform::processor_for(processors, helpers, i + 1);
        std::thread helper = start_helper_thread([this, processor] { run(processor); });
        if (!helper.joinable()) {
            // With no helper at all, take() would wait forever, so helpers() matters before
            // giving.
            break;
        }
        helpers_.push_back(std::move(helper));
    }
}

BatchPool::~BatchPool() {
    {
        const std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    work_ready_.notify_all();
    for (std::thread& helper : helpers_) {
        helper.join();
    }
}

void BatchPool::give() {
    {
        const std::lock_guard<std::mutex> guard(lock_);
        // Cleared before given_ rises, or take() would accept the slot's previous round as done.
        ring_[given_ % ring_.size()].done = false;
        ring_[given_ % ring_.size()].thrown = nullptr;
        ++given_;
    }
    work_ready_.notify_one();
}

Batch& BatchPool::take() {
    Slot& slot = ring_[taken_ % ring_.size()];
    std::unique_lock<std::mutex> guard(lock_);
    work_done_.wait(guard, [&] { return slot.done; });
    // Counted before the throw, so a failed batch is used up too.
    ++taken_;
    if (slot.thrown) {
        std::rethrow_exception(std::exchange(slot.thrown, nullptr));
    }
    return slot.batch;
}

void BatchPool::drop_all() {
    while (!empty()) {
        take();
    }
}

void BatchPool::run(int processor) {
    const platform::ProcessorPin pin(processor);
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        work_ready_.wait(guard, [this] { return stopping_ || started_ < given_; });
        // Batches not yet started are abandoned on stopping.
        if (stopping_) {
            return;
        }
        Slot& slot = ring_[started_ % ring_.size()];
        ++started_;
        // Moving started_ on under the lock made the slot this helper's alone, so the work can run
        // unlocked.
        guard.unlock();
        std::exception_ptr thrown;
        try {
            work_(slot.batch);
        } catch (...) {
            thrown = std::current_exception();
        }
        guard.lock();
        slot.thrown = thrown;
        slot.done = true;
        work_done_.notify_all();
    }
}

}  // namespace plyswap::stream
