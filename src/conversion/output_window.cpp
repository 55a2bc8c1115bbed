#include "conversion/output_window.h"

#include <algorithm>
#include <cstring>

namespace plyswap::conversion {

OutputWindow::OutputWindow(platform::OutputStream& output, std::size_t capacity)
    : output_(output),
      capacity_(capacity),
      buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(capacity)),
      end_(buffer_.get()) {}

void OutputWindow::put(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const std::size_t part = std::min(bytes.size(), capacity_);
        std::memcpy(room(part), bytes.data(), part);
        advance(part);
        bytes = bytes.subspan(part);
    }
}

bool OutputWindow::flush() {
    mark_ = nullptr;
    return write_out(static_cast<std::size_t>(end_ - start()));
}

std::uint8_t* OutputWindow::room(std::size_t count) {
    if (static_cast<std::size_t>(start() + capacity_ - end_) >= count) {
        return end_;
    }
    if (mark_ && mark_ > start()) {
        // Out goes what lies before the record being written; the record
        // moves to the front.
        const std::size_t before = static_cast<std::size_t>(mark_ - start());
        const std::size_t held = static_cast<std::size_t>(end_ - mark_);
        write_out(before);
        std::memmove(start(), start() + before, held);
        end_ = start() + held;
        mark_ = start();
        if (static_cast<std::size_t>(start() + capacity_ - end_) >= count) {
            return end_;
        }
    }
    // The record alone fills the buffer: it goes out as it comes.
    flush();
    return end_;
}

bool OutputWindow::write_out(std::size_t count) {
    if (failed() || count == 0) {
        if (count == static_cast<std::size_t>(end_ - start())) {
            end_ = start();
        }
        return !failed();
    }
    const platform::Transfer done = output_.write({start(), count});
    if (count == static_cast<std::size_t>(end_ - start())) {
        end_ = start();
    }
    if (done.error != 0) {
        // The bytes that went out before the failure are output all the same.
        written_ += static_cast<std::uint64_t>(done.count);
        failure_ = StreamFailure{true, written_, done.error};
        return false;
    }
    written_ += count;
    return true;
}

}  // namespace plyswap::conversion
