#include "stream/output_window.h"

#include <algorithm>
#include <cstring>

#include "stream/helper_thread.h"

namespace plyswap::stream {

OutputWindow::OutputWindow(platform::OutputStream& output, std::size_t capacity,
                           std::size_t buffers, Backing backing)
    : output_(output),
      capacity_(capacity),
      memory_(capacity * std::max<std::size_t>(buffers, 1), backing),
      busy_(std::max<std::size_t>(buffers, 1), false) {
    // A small output only ever touches the first buffer's first pages.
    for (std::size_t i = 0; i < busy_.size(); ++i) {
        buffers_.push_back(memory_.data() + i * capacity);
    }
    end_ = start();
}

OutputWindow::~OutputWindow() {
    if (writer_.joinable()) {
        {
            const std::lock_guard<std::mutex> guard(lock_);
            stopping_ = true;
        }
        changed_.notify_all();
        writer_.join();
    }
}

bool OutputWindow::failed() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return failure_.has_value();
}

std::optional<StreamFailure> OutputWindow::failure() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return failure_;
}

std::uint8_t* OutputWindow::room_after_handing_over(std::size_t count) {
    if (mark_ && mark_ > start()) {
        // Out goes what lies before the record being written; the record
        // moves on to the front of the next buffer.
        hand_over(static_cast<std::size_t>(mark_ - start()), true);
        if (static_cast<std::size_t>(start() + capacity_ - end_) >= count) {
            return end_;
        }
    }
    // The record alone fills the buffer: it goes out as it comes.
    mark_ = nullptr;
    hand_over(static_cast<std::size_t>(end_ - start()), true);
    return end_;
}

void OutputWindow::put(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const std::size_t part = std::min(bytes.size(), capacity_);
        std::memcpy(room(part), bytes.data(), part);
        advance(part);
        bytes = bytes.subspan(part);
    }
}

void OutputWindow::make_room(std::size_t kept, std::size_t wanted) {
    if (free_room().size() >= wanted || end_ == start()) {
        return;
    }
    // The kept bytes ride along as bytes held after those handed over.
    const std::size_t gathered = static_cast<std::size_t>(end_ - start());
    mark_ = nullptr;
    end_ += kept;
    hand_over(gathered, true);
    end_ -= kept;
}

bool OutputWindow::flush() {
    mark_ = nullptr;
    hand_over(static_cast<std::size_t>(end_ - start()), false);
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait(guard, [this] {
        return pending_.empty() && !busy_[current_] &&
               std::none_of(busy_.begin(), busy_.end(), [](bool busy) { return busy; });
    });
    return !failure_.has_value();
}

void OutputWindow::hand_over(std::size_t count, bool may_start_writer) {
    const std::size_t held = static_cast<std::size_t>(end_ - start()) - count;
    if (count == 0) {
        return;
    }
    handed_ += count;
    if (!writer_.joinable() && may_start_writer && buffers_.size() > 1 && !writer_refused_) {
        // The writer and this thread, which fills the buffers, each on a
        // processor of its own, lest the system run both on one.
        const std::vector<int>& processors = platform::processor_ids();
        filler_pin_.emplace(platform::processor_for(processors, 2, 0));
        const int processor = platform::processor_for(processors, 2, 1);
        writer_ = start_helper_thread([this, processor] {
            const platform::ProcessorPin pin(processor);
            run_writer();
        });
        // Without a thread to spare, every write is made here.
        writer_refused_ = !writer_.joinable();
    }
    if (!writer_.joinable()) {
        write_now(start(), count);
        std::memmove(start(), start() + count, held);
        end_ = start() + held;
        if (mark_) {
            mark_ = start();
        }
        return;
    }
    const std::size_t given = current_;
    std::size_t next = 0;
    {
        std::unique_lock<std::mutex> guard(lock_);
        busy_[given] = true;
        pending_.push_back({given, count});
        changed_.notify_all();
        // The next buffer free of writing.
        changed_.wait(guard, [&] {
            for (std::size_t i = 1; i < busy_.size(); ++i) {
                const std::size_t candidate = (given + i) % busy_.size();
                if (!busy_[candidate]) {
                    next = candidate;
                    return true;
                }
            }
            return false;
        });
    }
    std::memcpy(buffers_[next], buffers_[given] + count, held);
    current_ = next;
    end_ = start() + held;
    if (mark_) {
        mark_ = start();
    }
}

void OutputWindow::write_now(const std::uint8_t* bytes, std::size_t count) {
    if (failed()) {
        return;
    }
    const platform::Transfer done = output_.write({bytes, count});
    const std::lock_guard<std::mutex> guard(lock_);
    // The bytes that went out before a failure are output all the same.
    written_ += static_cast<std::uint64_t>(done.count);
    if (done.error != 0 && !failure_) {
        failure_ = StreamFailure{true, written_, done.error};
    }
}

void OutputWindow::run_writer() {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        changed_.wait(guard, [this] { return stopping_ || !pending_.empty(); });
        if (pending_.empty()) {
            return;
        }
        const Pending job = pending_.front();
        pending_.pop_front();
        const bool skip = failure_.has_value();
        guard.unlock();
        if (!skip) {
            write_now(buffers_[job.buffer], job.count);
        }
        guard.lock();
        busy_[job.buffer] = false;
        changed_.notify_all();
    }
}

}  // namespace plyswap::stream
