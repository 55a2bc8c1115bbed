// The output of a streamed conversion gathered in buffers and written in
// large writes. Once a first buffer is full, a writer thread of its own
// writes each full buffer while the next is being filled, so writing the
// output overlaps reading and converting the input; a small output is
// written by the caller's thread at the end, with no thread at all. After a
// failed write nothing more is written; the room handed out stays usable,
// so producers need not check after every value, only now and then.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "platform/byte_stream.h"
#include "platform/processor_pin.h"
#include "stream/buffer_memory.h"
#include "stream/input_window.h"

namespace plyswap::stream {

class OutputWindow {
public:
    // `buffers` of `capacity` bytes each; with one, every write is made by
    // the caller's thread.
    OutputWindow(platform::OutputStream& output, std::size_t capacity, std::size_t buffers = 3,
                 Backing backing = Backing::fitted);
    ~OutputWindow();
    OutputWindow(const OutputWindow&) = delete;
    OutputWindow& operator=(const OutputWindow&) = delete;

    // Room for `count` more bytes (at most the capacity), handing what is
    // gathered over to be written first when it does not fit.
    std::uint8_t* room(std::size_t count) {
        // Inline where it fits, as nearly always: it is asked once a value.
        if (static_cast<std::size_t>(start() + capacity_ - end_) >= count) {
            return end_;
        }
        return room_after_handing_over(count);
    }
    // The bytes just put in the room are part of the output.
    void advance(std::size_t count) { end_ += count; }
    // Any number of bytes.
    void put(std::span<const std::uint8_t> bytes);
    // The current buffer's room after the gathered bytes, to fill in place.
    std::span<std::uint8_t> free_room() {
        return {end_, static_cast<std::size_t>(start() + capacity_ - end_)};
    }
    // At least `wanted` bytes of free room, where possible, keeping the
    // first `kept` bytes of the free room as they are (they move with it
    // when the gathered bytes are handed over).
    void make_room(std::size_t kept, std::size_t wanted);
    // Writes out everything gathered, and waits until it is written.
    bool flush();

    // The record written from here on is held back from the output until
    // the next mark, as long as the buffer can hold it: writing out makes
    // room only up to the mark. A record longer than the buffer is written
    // out as it comes.
    void mark_record() { mark_ = end_; }
    // Takes back the record begun at the last mark, if it is still held.
    void drop_record() {
        if (mark_) {
            end_ = mark_;
        }
    }

    std::size_t capacity() const { return capacity_; }
    bool failed() const;
    std::optional<StreamFailure> failure() const;
    // Bytes given to the output so far, gathered ones included.
    std::uint64_t total() const { return handed_ + static_cast<std::uint64_t>(end_ - start()); }

private:
    std::uint8_t* start() const { return buffers_[current_]; }
    // Room for a value that does not fit after the gathered bytes.
    std::uint8_t* room_after_handing_over(std::size_t count);
    // The first `count` gathered bytes go to be written; what follows them
    // moves to the front of the next buffer.
    void hand_over(std::size_t count, bool may_start_writer);
    void write_now(const std::uint8_t* bytes, std::size_t count);
    void run_writer();

    platform::OutputStream& output_;
    std::size_t capacity_;
    BufferMemory memory_;  // every buffer, one after another
    std::vector<std::uint8_t*> buffers_;
    std::size_t current_ = 0;
    std::uint8_t* end_;
    std::uint8_t* mark_ = nullptr;
    std::uint64_t handed_ = 0;  // bytes handed over to be written

    // Shared with the writer thread.
    mutable std::mutex lock_;
    std::condition_variable changed_;
    struct Pending {
        std::size_t buffer;
        std::size_t count;
    };
    std::deque<Pending> pending_;
    std::vector<bool> busy_;  // a buffer waiting to be written, or being written
    std::uint64_t written_ = 0;
    std::optional<StreamFailure> failure_;
    bool stopping_ = false;
    std::thread writer_;
    bool writer_refused_ = false;  // the system could not start it
    // The filling thread's processor while the writer runs.
    std::optional<platform::ProcessorPin> filler_pin_;
};

}  // namespace plyswap::stream
