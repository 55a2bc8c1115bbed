// A text body checked in one pass: every value read by its type's rules and
// the inspected ones looked at; a fault noted and the checking taken up
// again at the next line; where the text ends before the last record; the
// first line that ends otherwise than the header's; how much text follows
// the last record.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "check/figures.h"
#include "check/inspections.h"
#include "codec/value_fault.h"
#include "ply/record_layout.h"
#include "stream/input_window.h"
#include "stream/shared_batches.h"
#include "stream/text_values.h"

namespace plyswap::check {

struct TextEarlyEnd {
    std::size_t element = 0;  // in the layout
    std::int64_t record = 0;  // the first record not held whole
    std::uint64_t line = 0;   // where the text ends
    std::int64_t missing_lines = 0;
};

struct TextBodyCheck {
    std::vector<codec::ValueFault> faults;  // the first `kept_faults`
    std::uint64_t fault_count = 0;
    std::optional<TextEarlyEnd> ended_early;
    std::uint64_t tail_bytes = 0;  // text after the last record that is not blank
    // The first line of the records that ends otherwise than the header's
    // lines do, and how.
    std::optional<stream::TextValues::OtherLineEnd> other_line_end;
    bool failed = false;  // a read failed
};

// `ending` is how the header's end_header line ends, which the records'
// lines are held against. With `figures`, every value read is figured too.
// Batches of lines are checked on helper threads as `batching` asks (with
// figures, by as many helpers as their batches' figures leave memory for),
// until one holds a fault or the last records: from there the check goes on
// on this thread, finding what it alone would have found.
TextBodyCheck check_text_body(const ply::RecordLayout& layout, stream::InputWindow& input,
                              std::uint64_t first_line, ply::LineEnding ending,
                              Inspections& inspections, std::size_t kept_faults,
                              Figures* figures = nullptr, const stream::BatchedWalk& batching = {});

}  // namespace plyswap::check
