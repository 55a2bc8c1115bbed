// What becomes of an accepted header: the fixed records, the layout the
// header declares, or a refusal with its rows. The fixed records' checks
// come first: both counts present, within the range the records can be
// counted in, and a declared layout the fixed records can follow. A header
// with property lines that those checks would refuse for a missing count or
// its layout is converted as it declares instead, unless the declared
// layout is refused too.
#pragma once

#include <string_view>
#include <vector>

#include "ply/layout_reader.h"
#include "ply/record_layout.h"

namespace plyswap::ply {

struct BodyPlan {
    // The rows of every check that fails, in the order they are reported,
    // "CAN NOT PROCESS FILE" not included; empty when the records are
    // converted.
    std::vector<std::string_view> refusal_rows;
    RecordLayout layout;
    // Whether `layout` is the one the element and property lines declare
    // (refused or not), rather than the fixed records.
    bool as_declared = false;
};

// The records exactly as the element and property lines declare them, a
// record the input does not hold whole ending the pass; refused for what
// those lines hold that cannot be followed.
BodyPlan plan_declared_body(const LayoutReader& declared);
// The same, the layout moved out of `declared` rather than copied: a header
// of many elements or properties is held once.
BodyPlan plan_declared_body(LayoutReader&& declared);

// From the counts of the element lines' fixed columns (0 when missing) and
// the layout the element and property lines declare.
BodyPlan plan_body(double vertex_count, std::int64_t face_count, const LayoutReader& declared);
// The same; where the plan follows the declared layout (`as_declared`), the
// layout is moved out of `declared`, which otherwise keeps it.
BodyPlan plan_body(double vertex_count, std::int64_t face_count, LayoutReader&& declared);

// Whether the header has no element line at all: a PLY of no records, as
// an empty scan is written. The command line reads it as the empty layout
// it declares; the window tool, whose fixed records need both counts, goes
// on refusing it through plan_body.
bool declares_no_elements(const LayoutReader& declared);

// The command line's plan of a binary body: a header of no element lines
// is the empty layout it declares, any other header as plan_body has it.
BodyPlan plan_stream_body(double vertex_count, std::int64_t face_count, LayoutReader&& declared);

}  // namespace plyswap::ply
