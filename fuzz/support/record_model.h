// What the record pass must write, worked out from the fixed record layout:
// a vertex is four 4-byte values, each reversed, and three single bytes; a
// face is a count byte and that many reversed 4-byte indices. Up to
// 16,777,216 records of a kind, input bytes past the end read as 0; with
// more, no record starts past the end of the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "support/header_model.h"

namespace plyswap::fuzz {

struct RecordModel {
    Bytes records;             // the bytes written, in order
    bool input_ended = false;  // some read fell past the end of the input
    // Input bytes read, the header's included, those past the end (read as
    // zeros) too.
    std::size_t read_end = 0;
    std::uint64_t last_count = 0;  // the last face's count byte
};

// The records for these counts, read from `input` at `from`.
RecordModel model_records(std::span<const std::uint8_t> input, std::size_t from,
                          double vertex_count, std::int64_t face_count);

// How many bytes the zero-filled part of the records can come to: the work
// the pass does beyond the input's own bytes.
double zero_fill_bytes(double vertex_count, std::int64_t face_count);

}  // namespace plyswap::fuzz
