// The record pass's fast path: whole vertex or face records moved in blocks
// of a set size, with the same bytes, positions and cells as one byte
// at a time. It steps aside (doing nothing) whenever the byte-by-byte path
// must act: an event to check, a transfer that fails or comes back short,
// input that ends inside the block.
#pragma once

#include <cstdint>
#include <vector>

#include "conversion/conversion_io.h"
#include "conversion/conversion_state.h"
#include "files/runtime.h"

namespace plyswap::conversion {

class RecordBlocks {
public:
    RecordBlocks(ConversionState& state, ConversionIo& io, files::Runtime& runtime,
                 std::size_t block_bytes);

    // Copies up to `most` whole vertex (face) records from the positions the
    // pass stands at; gives how many were copied, 0 when it stepped aside.
    // With `zero_fill`, once a record read one byte at a time has found the
    // input's end, the records that begin past it are written as the zero
    // bytes they read as (one zero count byte per face).
    std::int64_t copy_vertices(std::int64_t most, bool zero_fill);
    std::int64_t copy_faces(std::int64_t most, bool zero_fill);

private:
    // Writes the converted records and takes their input as read.
    bool commit(std::size_t input_bytes, std::size_t real_input, bool past_end = false);
    bool may_run() const;
    // Writes `records` records of `record_bytes` zero bytes past the input's end.
    bool fill_past_end(std::size_t records, std::size_t record_bytes);
    // After a failed transfer the bytes it covered go one at a time, where
    // the failure is met and reported, before blocks are tried again.
    void step_aside_over(std::size_t input_bytes);

    ConversionState& state_;
    ConversionIo& io_;
    files::Runtime& runtime_;
    std::vector<std::uint8_t> input_;
    std::vector<std::uint8_t> output_;
    double resume_at_ = 0;  // input position from which blocks may run again
};

}  // namespace plyswap::conversion
