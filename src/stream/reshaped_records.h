// The records of one input walked value by value through a reshape plan
// into the output: from binary of either byte order or text, into binary of
// either byte order or text, every value kept given its new type, vertex
// indices moved on where a merge asks, over the whole body or a range of
// its records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/record_walk.h"
#include "codec/value_fault.h"
#include "ply/reshape_plan.h"
#include "stream/input_window.h"
#include "stream/output_window.h"
#include "stream/reshape_sink.h"

namespace plyswap::stream {

struct ReshapeWalk {
    // The input: text, or binary of a byte order.
    bool text_in = false;
    bool big_in = false;
    std::uint64_t first_line = 1;  // of a text body, counting the header's lines
    bool cr_lines = false;         // the header's lines end in lone CRs
    // The output.
    bool text_out = false;
    bool big_out = false;
    std::string_view line_end = "\n";
    bool float_as_double = false;
    // Added to each field's values, by the field's place in the input.
    const std::vector<std::int64_t>* shifts = nullptr;
    codec::RecordRange range;
    // A repair's changes to the records: these go by the walk over values.
    const RecordMends* mends = nullptr;
};

struct ReshapeOutcome {
    codec::WalkEnd end = codec::WalkEnd::complete;
    codec::WalkNotes notes;
    std::optional<codec::ValueFault> value_fault;  // a text value that is none
    std::optional<std::string> cast_refusal;       // a value its new type cannot hold
    std::uint64_t rounded = 0;                     // values rounded to float
};

// Binary records into binary go by each element's record program
// (programmed_records.h), text in or out by the walk over values.
ReshapeOutcome walk_reshaped(const ply::RecordLayout& input, const ply::ReshapePlan& plan,
                             InputWindow& in, OutputWindow& out, const ReshapeWalk& how);

// The walk over values alone, for every encoding: what the record
// programs hand the records they cannot write whole.
ReshapeOutcome walk_values(const ply::RecordLayout& input, const ply::ReshapePlan& plan,
                           InputWindow& in, OutputWindow& out, const ReshapeWalk& how);

}  // namespace plyswap::stream
