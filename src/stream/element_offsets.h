// Where each element's records begin in an input, found in one pass: a
// binary element of records of one size by its count, one with lists by
// stepping over its records' counts; a text element by counting its lines.
// What lets a merge read each input's records of one element, then the
// next input's, at their places.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ply/record_layout.h"
#include "stream/input_window.h"

namespace plyswap::stream {

struct ElementOffsets {
    // The offset of each element's first record, and past its last: one
    // more than the layout has elements; the last is where what follows
    // the records begins.
    std::vector<std::uint64_t> begins;
    // Set when the input ends before its last record: the element and the
    // records of it held whole; `begins` is then incomplete.
    std::optional<std::size_t> cut_element;
    std::int64_t whole_records = 0;
};

struct BodyForm {
    bool text = false;
    bool big_endian = false;
    bool cr_lines = false;  // text lines end in lone CRs
};

// Reads `input` from `body` (the offset where its records begin, where the
// window stands) through the last record; the window is left past it.
// Nothing when a read fails (the window says where).
std::optional<ElementOffsets> find_element_offsets(const ply::RecordLayout& layout,
                                                   const BodyForm& form, std::uint64_t body,
                                                   InputWindow& input);

}  // namespace plyswap::stream
