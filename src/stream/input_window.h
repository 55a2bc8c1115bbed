// The input of a streamed conversion seen through one buffer: the bytes read
// and not yet used lie at its front, and more are read in behind them with
// large reads, so a file and a pipe are read alike and memory stays the
// buffer's whatever the input's size. A mapped file may instead be read in
// place: the window is then a view of the mapping, moved on by fill()
// without a copy, and the pages behind it are let go as it moves.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "platform/byte_stream.h"
#include "stream/buffer_memory.h"

namespace plyswap::stream {

// A transfer that failed: where in its file (0-based) and why (errno).
struct StreamFailure {
    bool writing = false;
    std::uint64_t offset = 0;
    int error = 0;
    // The input was cut short while it was read in place (error is 0).
    bool changed = false;
};

class InputWindow {
public:
    InputWindow(platform::InputStream& input, std::size_t capacity,
                Backing backing = Backing::fitted);

    // The bytes read and not yet used.
    std::span<const std::uint8_t> bytes() const { return {begin_, end_}; }
    std::size_t size() const { return static_cast<std::size_t>(end_ - begin_); }
    std::size_t capacity() const { return capacity_; }
    void consume(std::size_t count) {
        begin_ += count;
        offset_ += count;
    }
    // The input's offset of the first byte held (of the next byte to use).
    std::uint64_t offset() const { return offset_; }

    // Moves the bytes held to the front and reads behind them until the
    // buffer is full or the input ends. False when no byte came: the input
    // ended, or a read failed.
    bool fill();
    // Makes `count` bytes held, if the input has them (count <= capacity).
    bool ensure(std::size_t count);
    bool ended() const { return ended_; }
    const std::optional<StreamFailure>& failure() const { return failure_; }

    // With nothing held: reads the input's next bytes straight into the
    // caller's memory, with one read, as though they had passed through;
    // how many came (0 at the end or on a failure).
    std::size_t read_around(std::span<std::uint8_t> into);
    // With nothing held: holds `bytes` again as the next to use, as though
    // they had never been taken.
    void put_back(std::span<const std::uint8_t> bytes);
    // Holds `bytes` again before those held, as though they had never been
    // taken, growing the buffer where they do not fit.
    void put_before(std::span<const std::uint8_t> bytes);
    // Read in place: holds the `count` bytes before those held again, as
    // though they had never been taken.
    void put_before(std::size_t count);

    // Forgets what is held and what was read, to read its input from the
    // start, as when made.
    void restart();
    // Forgets what is held and reads `bytes` instead, as the whole of an
    // input that ends after them, without copying them: they stay the
    // caller's, and must outlive their use (until the next restart or view).
    void view(std::span<const std::uint8_t> bytes);

    // A larger buffer from now on, the bytes held kept.
    void grow(std::size_t capacity);

    // Starts again from the input's 0-based offset, forgetting what is held:
    // for a file only.
    bool rewind_to(std::uint64_t offset);

    // From here on the bytes are those of the input's mapping, seen in
    // place, where it has one; false (and nothing changed) where it has not.
    bool read_in_place();
    bool in_place() const { return in_place_; }
    // Called once, after the first bytes are seen in place: a test's seam,
    // where it may change the file as another process could.
    void after_first_view(std::function<void()> hook) { after_first_view_ = std::move(hook); }
    // Sets the failure when the input read in place has been cut short
    // since it was mapped: a last look once the reading is over.
    void note_change();

    // The stream read through this window.
    platform::InputStream& source() const { return input_; }

    // Input bytes read so far: for a progress report from any thread.
    std::uint64_t bytes_read() const { return read_.load(std::memory_order_relaxed); }

private:
    platform::InputStream& input_;
    std::size_t capacity_;
    Backing backing_;
    BufferMemory memory_;
    std::uint8_t* buffer_;
    std::uint8_t* begin_;
    std::uint8_t* end_;
    std::uint64_t offset_ = 0;
    bool ended_ = false;
    std::optional<StreamFailure> failure_;
    std::atomic<std::uint64_t> read_{0};
    bool in_place_ = false;
    std::uint64_t released_ = 0;  // the mapping before this offset let go
    std::function<void()> after_first_view_;

    bool fill_in_place();
};

}  // namespace plyswap::stream
