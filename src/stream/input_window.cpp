/*
 * Holds a stretch of the input between begin_ and end_, with offset_ as the input's offset of
 * begin_. The bytes lie either in the window's own buffer, filled by reads, or in the input's
 * mapping, where each fill takes a new view from offset_. Methods that move one of these must move
 * the others with it. Once ended_ is set, fill gives nothing more, though bytes already held stay
 * usable.
 */
#include "stream/input_window.h"

#include <algorithm>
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

namespace {

// Pages behind a window read in place are let go this many at a time.
constexpr std::uint64_t release_step = std::uint64_t{4} << 20;

}  // namespace

// May be called after buffered reading has begun: the bytes held are compared with the mapping at
// the same offset, and only if they match does the window move over. Otherwise it goes on with its
// buffer.
bool InputWindow::read_in_place() {
    if (in_place_ || !input_.maps()) {
        return in_place_;
    }
    const std::size_t held = size();
    const std::span<const std::uint8_t> seen = input_.view(offset_, held);
    if (seen.size() != held || (held > 0 && std::memcmp(seen.data(), begin_, held) != 0)) {
        return false;  // the mapping does not hold what was read
    }
    in_place_ = true;
    released_ = 0;
    begin_ = const_cast<std::uint8_t*>(seen.data());
    end_ = begin_ + held;
    return true;
}

// The first failure is kept, so a change noticed later does not hide an earlier one.
void InputWindow::note_change() {
    if (!failure_ && input_.changed()) {
        failure_ = StreamFailure{false, offset_, 0, true};
        ended_ = true;
    }
}

bool InputWindow::fill_in_place() {
    const std::size_t held = size();
    if (held >= capacity_) {
        return false;  // full: nothing more is held until some is used
    }
    // The view starts at offset_, so it covers the bytes already held as well as new ones, and
    // nothing needs moving.
    const std::span<const std::uint8_t> seen = input_.view(offset_, capacity_);
    // Waits for two steps and lets go all but the last one behind the window. With released_ at 0
    // and offset_ at 9 MiB, the first 5 MiB go and 4 MiB stay.
    if (offset_ >= released_ + 2 * release_step) {
        const std::uint64_t to = offset_ - release_step;
        input_.release(released_, to - released_);
        released_ = to;
    }
    // Only the thread reading through this window moves bytes_read on.
    const std::uint64_t seen_end = offset_ + seen.size();
    const std::uint64_t before = read_.load(std::memory_order_relaxed);
    // Successive views overlap, so the count is raised to the furthest byte seen instead of adding
    // each view's size.
    if (seen_end > before) {
        read_.store(seen_end, std::memory_order_relaxed);
    }
    begin_ = const_cast<std::uint8_t*>(seen.data());
    end_ = begin_ + seen.size();
    // A view no longer than what was held brought nothing new, which is how the end shows in a
    // mapping.
    if (seen.size() <= held) {
        ended_ = true;
        note_change();
        return false;
    }
    // The hook is moved out and cleared before it is called, so it runs once, even if it comes
    // back into this window.
    if (after_first_view_) {
        std::function<void()> hook = std::move(after_first_view_);
        after_first_view_ = nullptr;
        hook();
    }
    note_change();
    return !failure_;
}

// Returns whether any byte was added. False does not always mean the end: a full window also gives
// false, with ended_ still unset.
bool InputWindow::fill() {
    if (ended_) {
        return false;
    }
    if (in_place_) {
        return fill_in_place();
    }
    const std::size_t held = size();
    // Held bytes move to the front so that all the free room lies in one piece behind them.
    if (begin_ != buffer_) {
        std::memmove(buffer_, begin_, held);
        begin_ = buffer_;
        end_ = begin_ + held;
    }
    bool any = false;
    // Reads may come back short, so they are repeated until the buffer is full or the input ends.
    while (end_ < buffer_ + capacity_) {
        const std::size_t room = static_cast<std::size_t>(buffer_ + capacity_ - end_);
        const platform::Transfer got = input_.read({end_, room});
        if (got.error != 0) {
            // The failing read began after the bytes held, hence offset_ plus size(). Bytes read
            // before it in this call still count, so the result can be true with a failure set.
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
    if (any && after_first_view_) {
        // Read, not viewed: the hook runs after the first read all the same.
        std::function<void()> hook = std::move(after_first_view_);
        after_first_view_ = nullptr;
        hook();
    }
    return any;
}

// False when the input ends or fails first, and also when `count` is above the capacity, since a
// full window adds nothing.
bool InputWindow::ensure(std::size_t count) {
    while (size() < count) {
        if (!fill()) {
            return false;
        }
    }
    return true;
}

// Reads past the window into the caller's memory. The window must be empty: offset_ moves on by
// what was read, while the buffer's pointers stay put.
std::size_t InputWindow::read_around(std::span<std::uint8_t> into) {
    if (ended_ || into.empty()) {
        return 0;
    }
    if (in_place_) {
        // Nothing held: the next bytes are those after the window.
        const std::span<const std::uint8_t> seen = input_.view(offset_, into.size());
        std::memcpy(into.data(), seen.data(), seen.size());
        offset_ += seen.size();
        begin_ = end_ = const_cast<std::uint8_t*>(seen.data() + seen.size());
        if (seen.empty()) {
            ended_ = true;
            note_change();
        }
        return seen.size();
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

// Takes back the tail of what read_around gave, into an empty window. In place, the same bytes are
// viewed again instead of copied; otherwise they must fit the buffer.
void InputWindow::put_back(std::span<const std::uint8_t> bytes) {
    if (in_place_) {
        offset_ -= bytes.size();
        const std::span<const std::uint8_t> seen = input_.view(offset_, bytes.size());
        begin_ = const_cast<std::uint8_t*>(seen.data());
        end_ = begin_ + seen.size();
        return;
    }
    std::memcpy(buffer_, bytes.data(), bytes.size());
    begin_ = buffer_;
    end_ = begin_ + bytes.size();
    offset_ -= bytes.size();
}

// Puts bytes ahead of those held: with 10 held at offset 100, adding 4 gives 14 held at offset 96.
// They must not lie in this window's buffer, which may be replaced or overwritten here.
void InputWindow::put_before(std::span<const std::uint8_t> bytes) {
    const std::size_t held = size();
    if (bytes.size() + held > capacity_) {
        grow(bytes.size() + held);
    }
    // The held bytes are shifted first, as the copy below would overwrite them; the two ranges may
    // overlap, hence memmove.
    std::memmove(buffer_ + bytes.size(), begin_, held);
    std::memcpy(buffer_, bytes.data(), bytes.size());
    begin_ = buffer_;
    end_ = begin_ + bytes.size() + held;
    offset_ -= bytes.size();
}

// Widens a view back over `count` bytes of the input itself, so nothing is copied. The capacity is
// raised if needed to cover all that is then held.
void InputWindow::put_before(std::size_t count) {
    const std::size_t held = size();
    capacity_ = std::max(capacity_, count + held);
    offset_ -= count;
    const std::span<const std::uint8_t> seen = input_.view(offset_, count + held);
    begin_ = const_cast<std::uint8_t*>(seen.data());
    end_ = begin_ + seen.size();
}

// Resets the window's own state only; the input is not moved.
void InputWindow::restart() {
    in_place_ = false;
    begin_ = end_ = buffer_;
    offset_ = 0;
    ended_ = false;
    failure_.reset();
    read_.store(0, std::memory_order_relaxed);
}

// Shows the caller's bytes without copying them, so they must outlive their use here. Offsets
// count from 0 at their start.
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
    if (in_place_) {
        capacity_ = capacity;  // the next view is larger
        return;
    }
    BufferMemory larger(capacity, backing_);
    const std::size_t held = size();
    // Copied before memory_ is replaced, because begin_ still points into the old buffer.
    std::memcpy(larger.data(), begin_, held);
    memory_ = std::move(larger);
    buffer_ = memory_.data();
    capacity_ = capacity;
    begin_ = buffer_;
    end_ = begin_ + held;
}

// Drops the held bytes and clears the end, so the next fill reads from `offset`. If the input
// cannot go back, the window is left as it was.
bool InputWindow::rewind_to(std::uint64_t offset) {
    if (!input_.rewind_to(offset)) {
        return false;
    }
    if (in_place_) {
        // An empty view is enough to place the pointers in the mapping; the next fill widens it.
        const std::span<const std::uint8_t> seen = input_.view(offset, 0);
        begin_ = end_ = const_cast<std::uint8_t*>(seen.data());
        offset_ = offset;
        ended_ = false;
        return true;
    }
    begin_ = end_ = buffer_;
    offset_ = offset;
    ended_ = false;
    return true;
}

}  // namespace plyswap::stream
