#include "conversion/output_window.h"

#include <algorithm>
#include <cstring>

namespace plyswap::conversion {

OutputWindow::OutputWindow(platform::OutputStream& output, std::size_t capacity)
    : output_(output),
      capacity_(capacity),
      buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(capacity)),
      end_(buffer_.get()) {}

std::uint8_t* OutputWindow::room(std::size_t count) {
    if (static_cast<std::size_t>(start() + capacity_ - end_) < count) {
        flush();
    }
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

bool OutputWindow::flush() {
    const std::size_t gathered = static_cast<std::size_t>(end_ - start());
    end_ = start();
    if (failed() || gathered == 0) {
        return !failed();
    }
    const platform::Transfer done = output_.write({start(), gathered});
    if (done.error != 0) {
        failure_ =
            StreamFailure{true, written_ + static_cast<std::uint64_t>(done.count), done.error};
        return false;
    }
    written_ += gathered;
    return true;
}

}  // namespace plyswap::conversion
