// The figures of a piece of records of one shape, worked out a column at a
// time: each value of a record (a scalar, or one item of a list whose count
// every record of the piece shares) lies at the same place in every record,
// so one tight loop a column gathers its smallest, largest and sum, and for
// reals whether any is NaN or infinite, which only then is looked for
// record by record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "check/figures.h"
#include "ply/record_layout.h"

namespace plyswap::check {

struct FigureColumn {
    std::uint32_t offset = 0;  // in the record
    std::uint32_t field = 0;   // the property's place among its element's fields
    ply::ValueType type = ply::ValueType::uint8;
};

// The lists of an element's records as its first record has them: the
// field, and how many items.
struct SharedCount {
    std::uint32_t field = 0;  // among the element's fields
    std::int64_t count = 0;
};

// Values of one type side by side in every record (x y z, the indices of a
// triangle, a splat's coefficients, colours), which the vector loops take
// together: up to four.
struct FigureRun {
    std::uint32_t offset = 0;  // of the first, in the record
    ply::ValueType type = ply::ValueType::float32;
    std::uint8_t lanes = 0;
    std::uint32_t fields[4] = {};  // each lane's property among its element's fields
};

struct FigureShape {
    std::uint32_t first_field = 0;  // the element's first in the layout's fields
    std::uint32_t fields = 0;
    std::vector<FigureRun> runs;        // for the vector loops, where the processor has them
    std::vector<FigureColumn> columns;  // the values no run takes
    std::vector<SharedCount> counts;
};

// The columns of an element's fields, from the counts of its first
// record's lists (in their order) and where each count lies; false when
// the record's shape does not follow from them.
bool figure_shape(const ply::RecordLayout& layout, std::size_t element,
                  const std::vector<std::int64_t>& counts, FigureShape& shape);

// Adds the column's values in `count` records `stride` bytes apart from
// `records` to `into`; `first_record` is the first's place in its element.
// `reverse` when the file's byte order is not the machine's.
void figure_column(const FigureColumn& column, const std::uint8_t* records, std::int64_t count,
                   std::size_t stride, bool reverse, std::int64_t first_record, ValueFigures& into);

// Where the first NaN and the first infinite value of a column of reals
// lie, for those `into` does not yet know, record by record; counted elsewhere.
void find_first_specials(const FigureColumn& column, const std::uint8_t* records,
                         std::int64_t count, std::size_t stride, bool reverse,
                         std::int64_t first_record, ValueFigures& into);

// Every value of `count` whole records of the shape, lying one after
// another from `records`, added to `fields` (those of the element), in
// blocks small enough to stay in the processor's nearest cache while each
// run and column passes over them.
void figure_records(const FigureShape& shape, const std::uint8_t* records, std::int64_t count,
                    std::size_t stride, bool reverse, std::int64_t first_record,
                    std::vector<ValueFigures>& fields);

}  // namespace plyswap::check
