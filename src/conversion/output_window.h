// The output of a streamed conversion gathered in one buffer and written in
// large writes. After a failed write nothing more is written; the room
// handed out stays usable, so producers need not check after every value,
// only now and then.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "conversion/input_window.h"
#include "platform/byte_stream.h"

namespace plyswap::conversion {

class OutputWindow {
public:
    OutputWindow(platform::OutputStream& output, std::size_t capacity);

    // Room for `count` more bytes (at most the capacity), writing out what
    // is gathered first when it does not fit.
    std::uint8_t* room(std::size_t count);
    // The bytes just put in the room are part of the output.
    void advance(std::size_t count) { end_ += count; }
    // Any number of bytes.
    void put(std::span<const std::uint8_t> bytes);
    // Writes out everything gathered.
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
    bool failed() const { return failure_.has_value(); }
    const std::optional<StreamFailure>& failure() const { return failure_; }
    // Bytes given to the output so far, gathered ones included.
    std::uint64_t total() const { return written_ + static_cast<std::uint64_t>(end_ - start()); }

private:
    std::uint8_t* start() const { return buffer_.get(); }

    platform::OutputStream& output_;
    std::size_t capacity_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    bool write_out(std::size_t count);

    std::uint8_t* end_;
    std::uint8_t* mark_ = nullptr;
    std::uint64_t written_ = 0;
    std::optional<StreamFailure> failure_;
};

}  // namespace plyswap::conversion
