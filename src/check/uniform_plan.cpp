/*
 * Plans how a body is cut into pieces that can be checked on their own. For each element that has
 * records, the list counts of its first record are read from the input, which fixes the record's
 * size and the offset of each value to look at. Elements are then laid end to end as if their
 * other records were as long as the first, and their pieces numbered in one sequence. Planning
 * stops at the first element that cannot be followed, and the plan's end tells where the walk
 * takes over.
 */
#include "check/uniform_plan.h"

#include <algorithm>
#include <cstring>

#include "check/record_steps.h"
#include "codec/list_count.h"

namespace plyswap::check {

namespace {

// Indices of more items than this in one list are not worth a column each.
constexpr std::uint64_t most_columns_per_list = 16;
// Elements the guess follows; a header that declares more leaves the rest
// to the walk, which finds the same, rather than a shape for each in memory.
constexpr std::size_t most_shapes = 4096;

// Called only for steps that are inspected, so whatever is not a coordinate is an index.
Column::Kind kind_of(Inspection inspection) {
    return inspection == Inspection::coordinate ? Column::Kind::coordinate : Column::Kind::index;
}

// The columns of one element from the steps of its first record; false
// when that record does not give a shape to follow (a negative count, a
// record larger than a piece, bytes the file does not hold).
bool shape_of(const std::vector<RecordStep>& steps, bool big_endian, platform::InputStream& input,
              std::size_t piece_bytes, Shape& shape) {
    std::uint64_t offset = 0;
    for (const RecordStep& step : steps) {
        if (offset > piece_bytes) {
            return false;
        }
        if (!step.is_list) {
            // Steps that are not inspected make no columns and only move the offset.
            for (std::uint32_t k = 0; step.inspection != Inspection::none && k < step.repeat; ++k) {
                shape.columns.push_back({kind_of(step.inspection),
                                         static_cast<std::uint32_t>(offset + k * step.size),
                                         step.size, step.type, 0});
            }
            offset += std::uint64_t{step.size} * step.repeat;
            continue;
        }
        std::uint8_t count_bytes[4] = {};
        const auto count_span = std::span<std::uint8_t>(count_bytes, step.count_size);
        const platform::Transfer read = input.read_at(shape.start + offset, count_span);
        if (read.error != 0 || read.count != step.count_size) {
            return false;
        }
        const codec::ListCount count =
            codec::read_list_count(count_bytes, step.count_size, step.count_signed, big_endian);
        // Also bounds the item count before it is multiplied by the item size below.
        if (count.negative || count.items > piece_bytes) {
            return false;
        }
        shape.list_counts.push_back(static_cast<std::int64_t>(count.items));
        Column column{Column::Kind::count, static_cast<std::uint32_t>(offset), step.count_size,
                      ply::ValueType::uint8, 0};
        // The count is kept as its bytes stand in the file, not as the decoded number: a four-byte
        // 3 in a big-endian file stays 00 00 00 03.
        std::memcpy(&column.expected, count_bytes, step.count_size);
        shape.columns.push_back(column);
        offset += step.count_size;
        if (step.inspection != Inspection::none) {
            if (count.items > most_columns_per_list) {
                return false;
            }
            for (std::uint64_t k = 0; k < count.items; ++k) {
                shape.columns.push_back({kind_of(step.inspection),
                                         static_cast<std::uint32_t>(offset + k * step.size),
                                         step.size, step.type, 0});
            }
        }
        // A one-byte count of 3 with four-byte indices puts the indices at 1, 5 and 9 and ends the
        // record at 13.
        offset += count.items * step.size;
    }
    shape.size = offset;
    // A size of zero would divide by zero when pieces are cut, and one above piece_bytes would
    // give pieces of no records.
    return offset > 0 && offset <= piece_bytes;
}

// Sets one_run only when a single run takes in every value column; run_at stops at four, so five
// values leave it 0. In a 13-byte triangle record, run_start is 1, one_run 3 and fused_count 0.
void find_one_run(Shape& shape, bool has_vertices) {
    const std::vector<Column>& columns = shape.columns;
    const auto is_value = [](const Column& c) { return c.kind != Column::Kind::count; };
    const auto values =
        static_cast<unsigned>(std::count_if(columns.begin(), columns.end(), is_value));
    const auto first = std::find_if(columns.begin(), columns.end(), is_value);
    if (values == 0) {
        return;
    }
    shape.run_start = static_cast<std::size_t>(first - columns.begin());
    shape.one_run = run_at(columns, shape.run_start) == values ? values : 0;
    const Column& run = columns[shape.run_start];
    if (shape.one_run == 0 || shape.one_run > 3 || run.kind != Column::Kind::index ||
        !has_vertices || shape.run_start == 0) {
        return;
    }
    const Column& before = columns[shape.run_start - 1];
    const bool fits = before.size == 1 || (before.size == 4 && run.size == 4);
    // Neighbours in the column list may lie apart in the record, since uninspected values have no
    // column, so the offsets must meet too.
    if (before.kind == Column::Kind::count && fits && before.offset + before.size == run.offset) {
        shape.fused_count = static_cast<int>(shape.run_start - 1);
    }
}

}  // namespace

UniformPlan plan_uniform_body(const ply::RecordLayout& layout, bool big_endian, std::uint64_t body,
                              platform::InputStream& input, const Inspections& inspections,
                              std::size_t piece_bytes, bool figuring) {
    UniformPlan plan;
    std::uint64_t at = body;
    for (std::size_t e = 0; e < layout.elements.size(); ++e) {
        const ply::ElementLayout& element = layout.elements[e];
        if (element.property_count == 0 || element.records == 0) {
            continue;
        }
        if (plan.shapes.size() == most_shapes) {
            plan.end = {e, 0, at};
            return plan;
        }
        Shape shape;
        shape.element = e;
        shape.start = at;
        shape.records = element.records;
        std::uint64_t bytes = 0;
        // shape_of must come first, as it sets the size multiplied here.
        if (!shape_of(record_steps(layout, e, inspections), big_endian, input, piece_bytes,
                      shape) ||
            __builtin_mul_overflow(static_cast<std::uint64_t>(element.records), shape.size,
                                   &bytes) ||
            __builtin_add_overflow(at, bytes, &at)) {
            // An overflowing addition has already changed `at`, so the element's own start is
            // used.
            plan.end = {e, 0, shape.start};
            return plan;
        }
        if (figuring && has_every_field(layout, element) &&
            (element.field_count > most_figured_fields ||
             !figure_shape(layout, e, shape.list_counts, shape.figures))) {
            plan.end = {e, 0, shape.start};
            return plan;
        }
        find_one_run(shape, inspections.vertices() > 0);
        // With nothing to look at, the whole element is one piece. Otherwise a piece holds whole
        // records only: 262144 bytes take 20164 records of 13 bytes.
        shape.per_piece =
            shape.columns.empty() && shape.figures.columns.empty() && shape.figures.runs.empty()
                ? element.records
                : static_cast<std::int64_t>(piece_bytes / shape.size);
        shape.first_piece = plan.pieces;
        // Rounded up, so a short last piece counts: 50000 such records make 3 pieces, the last of
        // 9672.
        plan.pieces +=
            static_cast<std::uint64_t>((element.records + shape.per_piece - 1) / shape.per_piece);
        plan.shapes.push_back(std::move(shape));
    }
    plan.end = {layout.elements.size(), 0, at};
    return plan;
}

// Counts how many columns from `first` on, four at most, have the same kind and type and touch in
// the record. Returns 0 for list counts and for narrower values, which are left to the scalar
// loops.
unsigned run_at(const std::vector<Column>& columns, std::size_t first) {
    const Column& head = columns[first];
    const bool word = (head.size == 4 && (head.kind == Column::Kind::coordinate ||
                                          head.kind == Column::Kind::index)) ||
                      (head.size == 8 && head.kind == Column::Kind::coordinate);
    if (!word) {
        return 0;
    }
    unsigned lanes = 1;
    while (lanes < 4 && first + lanes < columns.size()) {
        const Column& next = columns[first + lanes];
        if (next.kind != head.kind || next.type != head.type ||
            next.offset != head.offset + head.size * lanes) {
            break;
        }
        ++lanes;
    }
    return lanes;
}

}  // namespace plyswap::check
