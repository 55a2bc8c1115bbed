#include "stream/input_window.h"

#include <cstring>

namespace plyswap::stream {

InputWindow::InputWindow(platform::InputStream& input, std::size_t capacity, Backing backing)
    : input_(input),
      capacity_(capacity),
      backing_(backing),
      memory_(capacity, backing),
      buffer_(memory_.data()),
      begin_(buffer_),
      end_(buffer_) {}

bool InputWindow::fill() {
    if (ended_) {
        return false;
    }
    const std::size_t held = size();
    if (begin_ != buffer_) {
        std::memmove(buffer_, begin_, held);
        begin_ = buffer_;
        end_ = begin_ + held;
    }
    bool any = false;
    while (end_ < buffer_ + capacity_) {
        const std::size_t room = static_cast<std::size_t>(buffer_ + capacity_ - end_);
        const platform::Transfer got = input_.read({end_, room});
        if (got.error != 0) {
            failure_ = StreamFailure{false, offset_ + size(), got.error};
            ended_ = true;
            break;
        }
        if (got.count == 0) {
            ended_ = true;
            break;
        }
        end_ += got.count;
        read_.fetch_add(static_cast<std::uint64_t>(got.count), std::memory_order_relaxed);
        any = true;
    }
    return any;
}

bool InputWindow::ensure(std::size_t count) {
    while (size() < count) {
        if (!fill()) {
            return false;
        }
    }
    return true;
}

std::size_t InputWindow::read_around(std::span<std::uint8_t> into) {
    if (ended_ || into.empty()) {
        return 0;
    }
    const platform::Transfer got = input_.read(into);
    if (got.error != 0 || got.count == 0) {
        if (got.error != 0) {
            failure_ = StreamFailure{false, offset_, got.error};
        }
        ended_ = true;
        return 0;
    }
    const auto count = static_cast<std::size_t>(got.count);
    offset_ += count;
    read_.fetch_add(count, std::memory_order_relaxed);
    return count;
}

void InputWindow::put_back(std::span<const std::uint8_t> bytes) {
    std::memcpy(buffer_, bytes.data(), bytes.size());
    begin_ = buffer_;
    end_ = begin_ + bytes.size();
    offset_ -= bytes.size();
}

void InputWindow::put_before(std::span<const std::uint8_t> bytes) {
    const std::size_t held = size();
    if (bytes.size() + held > capacity_) {
        grow(bytes.size() + held);
    }
    std::memmove(buffer_ + bytes.size(), begin_, held);
    std::memcpy(buffer_, bytes.data(), bytes.size());
    begin_ = buffer_;
    end_ = begin_ + bytes.size() + held;
    offset_ -= bytes.size();
}

void InputWindow::restart() {
    begin_ = end_ = buffer_;
    offset_ = 0;
    ended_ = false;
    failure_.reset();
    read_.store(0, std::memory_order_relaxed);
}

void InputWindow::view(std::span<const std::uint8_t> bytes) {
    restart();
    // Only read through: a window that has ended never fills, which is
    // the one place bytes are written at begin_.
    begin_ = const_cast<std::uint8_t*>(bytes.data());
    end_ = begin_ + bytes.size();
    ended_ = true;
}

void InputWindow::grow(std::size_t capacity) {
    if (capacity <= capacity_) {
        return;
    }
    BufferMemory larger(capacity, backing_);
    const std::size_t held = size();
    std::memcpy(larger.data(), begin_, held);
    memory_ = std::move(larger);
    buffer_ = memory_.data();
    capacity_ = capacity;
    begin_ = buffer_;
    end_ = begin_ + held;
}

bool InputWindow::rewind_to(std::uint64_t offset) {
    if (!input_.rewind_to(offset)) {
        return false;
    }
    begin_ = end_ = buffer_;
    offset_ = offset;
    ended_ = false;
    return true;
}

}  // namespace plyswap::stream
