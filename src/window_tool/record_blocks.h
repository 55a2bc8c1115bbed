// The record pass's fast path: whole records, or whole values of a long
// run, moved in blocks of a set size with the same bytes, positions and
// cells as one byte at a time. It steps aside (doing nothing) whenever the
// byte-by-byte path must act: an event to check, a transfer that fails or
// comes back short, input that ends inside the block. Where the input is a
// file of its own, the blocks of records after the one written are read and
// converted ahead, on another thread, `ahead_blocks` at most.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "ply/record_layout.h"
#include "runtime/runtime.h"
#include "window_tool/conversion_io.h"
#include "window_tool/conversion_state.h"
#include "window_tool/read_ahead.h"

namespace plyswap::window_tool {

class RecordBlocks {
public:
    RecordBlocks(ConversionState& state, ConversionIo& io, runtime::Runtime& runtime,
                 std::size_t block_bytes, bool input_is_big_endian, std::size_t ahead_blocks);

    // Copies up to `most` whole records of the element from the positions
    // the pass stands at; how many were copied, 0 when it stepped aside.
    // For an element that zero-fills, once a byte read on its own has found
    // the input's end, the records that begin past it are written as the
    // zero bytes they read as (every list count 0).
    std::int64_t copy_records(const ply::ElementLayout& element,
                              std::span<const ply::PropertyLayout> properties, std::int64_t most);
    // Copies up to `most` whole values of `size` bytes (a long run of
    // scalars, or a list's items); how many, 0 when it stepped aside.
    std::int64_t copy_values(unsigned size, std::int64_t most);

private:
    bool may_run() const;
    // Writes `bytes` converted bytes and takes their input as read.
    bool commit(const PreparedBlock& block, std::size_t bytes, bool past_end = false);
    // After a failed transfer the bytes it covered go one at a time, where
    // the failure is met and reported, before blocks are tried again.
    void step_aside_over(std::size_t input_bytes);
    std::int64_t fill_past_end(std::span<const ply::PropertyLayout> properties, std::int64_t most);

    ConversionState& state_;
    ConversionIo& io_;
    runtime::Runtime& runtime_;
    bool input_is_big_endian_;
    std::size_t block_bytes_;
    PreparedBlock local_;  // blocks read here, on the conversion's thread
    std::unique_ptr<ReadAhead> ahead_;
    double resume_at_ = 0;  // input position from which blocks may run again
};

}  // namespace plyswap::window_tool
