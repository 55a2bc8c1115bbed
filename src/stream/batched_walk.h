// The value-by-value conversions between text and binary, with the work
// shared between helper threads: the input cut into batches of whole
// records (whole lines of text, or records found by their sizes and list
// counts), each batch walked on a helper by the same source and writer as
// the one-thread walk, the results written in order. A batch the helper
// cannot finish as the one-thread walk would (a fault, a blank line, the
// input's end, the last records and what follows them) is left to the
// one-thread walk, which goes on from where that batch began: the output
// is the same either way.
#pragma once

#include <optional>
#include <string_view>

#include "codec/record_walk.h"
#include "codec/value_fault.h"
#include "stream/input_window.h"
#include "stream/output_window.h"
#include "stream/shared_batches.h"

namespace plyswap::stream {

struct TextToBinary {
    std::uint64_t first_line = 1;  // the body's first line
    bool cr_lines = false;         // the header's lines end in lone CRs
    bool big_endian = false;       // the output's byte order
};

codec::WalkEnd convert_text_to_binary(const ply::RecordLayout& layout, InputWindow& input,
                                      OutputWindow& output, const TextToBinary& how,
                                      const BatchedWalk& batching, codec::WalkNotes& notes,
                                      std::optional<codec::ValueFault>& fault);

struct BinaryToText {
    bool big_endian = false;  // the input's byte order
    std::string_view line_end = "\n";
    bool float_as_double = false;  // floats as the text of their value as a double
};

codec::WalkEnd convert_binary_to_text(const ply::RecordLayout& layout, InputWindow& input,
                                      OutputWindow& output, const BinaryToText& how,
                                      const BatchedWalk& batching, codec::WalkNotes& notes);

}  // namespace plyswap::stream
