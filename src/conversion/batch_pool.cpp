/*
 * Shares batches between helper threads yet returns them in the order given. Three running counts,
 * each taken modulo the ring's size, pick the slot to fill, start or take back.
 */
#include "conversion/batch_pool.h"

namespace plyswap::conversion {

BatchPool::BatchPool(std::size_t helpers, std::function<void(Batch&)> work)
    : work_(std::move(work)), ring_(2 * helpers + 1) {
    for (std::size_t i = 0; i < helpers; ++i) {
        helpers_.emplace_back([this] { run(); });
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
        // The slot may still be marked done from its last round; unless cleared before given_
        // grows, take could return this batch unworked.
        ring_[given_ % ring_.size()].done = false;
        ++given_;
    }
    work_ready_.notify_one();
}

Batch& BatchPool::take() {
    Slot& slot = ring_[taken_ % ring_.size()];
    std::unique_lock<std::mutex> guard(lock_);
    work_done_.wait(guard, [&] { return slot.done; });
    ++taken_;
    return slot.batch;
}

void BatchPool::drop_all() {
    while (!empty()) {
        take();
    }
}

void BatchPool::run() {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        work_ready_.wait(guard, [this] { return stopping_ || started_ < given_; });
        if (stopping_) {
            return;
        }
        Slot& slot = ring_[started_ % ring_.size()];
        ++started_;
        // Others can start batches meanwhile; started_ has already moved on, so no second helper
        // gets this slot.
        guard.unlock();
        work_(slot.batch);
        guard.lock();
        slot.done = true;
        work_done_.notify_all();
    }
}

}  // namespace plyswap::conversion
