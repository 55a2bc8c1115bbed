// The records of a binary body streamed from one byte order into the other:
// whole records converted many at a time in the input's buffer, and a
// record the buffer cannot hold whole (a very long list, or one the input
// ends inside) value by value, following the layout's rule for a record the
// input does not hold whole.
#pragma once

#include "ply/record_layout.h"
#include "stream/input_window.h"
#include "stream/output_window.h"

namespace plyswap::stream {

struct RecordsOutcome {
    bool input_ended_early = false;
    // Where the input ended: the element (its place in the layout) and
    // how many of its records it held whole.
    std::size_t cut_element = 0;
    std::int64_t whole_records = 0;
    bool negative_list_count = false;
    // A read or a write failed: the pass went no further.
    bool stopped = false;
};

RecordsOutcome swap_binary_records(const ply::RecordLayout& layout, bool input_is_big_endian,
                                   InputWindow& input, OutputWindow& output);

}  // namespace plyswap::stream
