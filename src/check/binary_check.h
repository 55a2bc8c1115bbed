// A binary body checked in one pass without converting it: every record
// followed through its sizes and list counts, only the values the checker
// inspects read as numbers, the rest skipped; where the body ends before
// the last record, and how many bytes follow the last one.
#pragma once

#include <cstdint>
#include <optional>

#include "check/figures.h"
#include "check/inspections.h"
#include "check/uniform_check.h"
#include "ply/record_layout.h"
#include "stream/input_window.h"

namespace plyswap::check {

// Where a body that ends before its last record ends.
struct EarlyEnd {
    std::size_t element = 0;   // in the layout
    std::int64_t record = 0;   // the first record not held whole
    std::uint64_t offset = 0;  // where that record begins
    // Bytes missing to the last record; with lists, items not seen are
    // counted as none, and the figure is at least that.
    std::uint64_t missing = 0;
    bool at_least = false;
};

struct BodyCheck {
    std::optional<EarlyEnd> ended_early;
    std::uint64_t tail_bytes = 0;
    bool failed = false;  // a read failed (the window says where)
};

// `layout` says how the records lie; its fields, where it has them, which
// values are inspected. A file is first checked by the uniform pass, as far
// as its records repeat one shape; the walk goes on from there. With
// `figures`, every value of an element whose fields are all kept is figured.
BodyCheck check_binary_body(const ply::RecordLayout& layout, bool big_endian,
                            stream::InputWindow& input, Inspections& inspections,
                            const UniformCheckOptions& uniform = {}, Figures* figures = nullptr);

}  // namespace plyswap::check
