// The guess the checker's first pass works on: each element's records as
// long as its first, its lists holding as many items as the first record's;
// which values of a record are looked at (counts, coordinates, vertex
// indices), where; and the body cut into pieces of whole records.
#pragma once

#include <cstdint>
#include <vector>

#include "check/figure_columns.h"
#include "check/inspections.h"
#include "check/uniform_check.h"
#include "platform/byte_stream.h"
#include "ply/record_layout.h"

namespace plyswap::check {

// One value looked at in every record of a piece, at the same place in each.
struct Column {
    enum class Kind : std::uint8_t { count, coordinate, index };
    Kind kind = Kind::count;
    std::uint32_t offset = 0;  // in the record
    std::uint8_t size = 0;
    ply::ValueType type = ply::ValueType::uint8;  // a coordinate's or an index's
    std::uint32_t expected = 0;                   // a count's bytes as they lie in the first record
};

// An element's records as the guess has them.
struct Shape {
    std::uint64_t start = 0;
    std::int64_t records = 0;
    std::uint64_t size = 0;
    std::vector<Column> columns;  // none: only whether the file holds the records
    // Where the values looked at (not the counts) are one run the vector
    // loops can take: how many, and the first's column; 0 otherwise.
    unsigned one_run = 0;
    std::size_t run_start = 0;
    // The column of a list count of 1 or 4 bytes lying just before a run of
    // at most three indices, which the run's vector loop tests too; -1 for
    // none.
    int fused_count = -1;
    std::int64_t per_piece = 1;
    std::uint64_t first_piece = 0;
    std::size_t element = 0;
    // The first record's list counts, in their order.
    std::vector<std::int64_t> list_counts;
    // With figures: where each value lies, when the element has them.
    FigureShape figures;
};

struct UniformPlan {
    std::vector<Shape> shapes;
    std::uint64_t pieces = 0;
    WalkFrom end;  // where the guess stops: the first element it cannot cover, or the tail
};

// How many columns from `first` on are values of one test lying side by
// side, up to four: what the vector loops can test; 0 for none.
unsigned run_at(const std::vector<Column>& columns, std::size_t first);

// The plan for a body starting at `body`, from the first record of each
// element, read at its offset; it ends at the first element whose first
// record gives no shape to follow (a negative count, a record larger than a
// piece, bytes the file does not hold), or past the first 4,096 elements
// that hold records. With `figuring`, it ends too at an element of more
// properties than a piece's figures are kept for.
UniformPlan plan_uniform_body(const ply::RecordLayout& layout, bool big_endian, std::uint64_t body,
                              platform::InputStream& input, const Inspections& inspections,
                              std::size_t piece_bytes, bool figuring = false);

// The most properties of an element whose records are figured in pieces.
inline constexpr std::size_t most_figured_fields = 4096;

}  // namespace plyswap::check
