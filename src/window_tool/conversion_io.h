// The conversion's byte transfers: get from the input channel and put to the
// output channel at double positions, one byte at a time or in blocks. When
// both names reach the same file, every input byte the output is about to
// overwrite before it has been read is kept first, so the result is exactly
// that of converting a copy.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "files/channels.h"
#include "runtime/runtime.h"
#include "values/text.h"
#include "window_tool/kept_input.h"

namespace plyswap::window_tool {

class ConversionIo {
public:
    ConversionIo(files::Channels& channels, runtime::Runtime& runtime);

    // Reads the input byte at `position` into the cell.
    void get(double position, values::ByteCell& cell);
    // Writes the cell at `position` of the output.
    void put(double position, const values::ByteCell& cell);
    // Whether the last byte read, by a get or a block, lay past the input's
    // end (a get's cell then holds 0x00).
    bool past_end() const { return past_end_; }
    bool same_file() const { return same_file_; }
    // Reads input from the 1-based position into the buffer, on any thread,
    // passing by the transfers' bookkeeping: for reading ahead. None when
    // both names reach one file, where only the transfers above read right.
    std::optional<std::function<std::optional<std::size_t>(std::int64_t, std::span<std::uint8_t>)>>
    reader_for_other_thread();

    // Block transfers raise nothing; a failure leaves the caller to go on byte
    // by byte, where the single-byte transfer meets it.
    //
    // Reads input from `position` into the buffer without taking it as read;
    // gives how many leading bytes are real input (the rest lie past its
    // end), or nothing when the read failed.
    std::optional<std::size_t> peek_block(double position, std::span<std::uint8_t> buffer);
    // Takes the input before `end_position` as read; `past_end` tells whether
    // those bytes lay past the input's end (they then read as zeros).
    void consume_to(double end_position, bool past_end = false);
    // Writes output bytes at `position`; `input` holds the real input bytes
    // peeked from `input_position` on (not consumed yet), of which the first
    // `consumed` made these bytes. Where one file is both, unread input the
    // write covers is kept first. True when every byte was written.
    bool put_block(double position, std::span<const std::uint8_t> bytes, double input_position,
                   std::span<const std::uint8_t> input, std::size_t consumed);

private:
    void keep_unread_input(std::int64_t position);

    files::Channels& channels_;
    runtime::Runtime& runtime_;
    bool same_file_ = false;
    bool past_end_ = false;
    // The next input position not read yet; reads only move forward.
    std::int64_t next_unread_ = 1;
    KeptInput kept_;
};

}  // namespace plyswap::window_tool
