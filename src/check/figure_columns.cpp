/*
 * Gathers the smallest, the largest, the sum and the NaN and infinite values of each property over
 * a piece of records. `figure_shape` comes first: it turns an element's layout and its first
 * record's list counts into runs and columns at fixed offsets. `figure_records` then goes over the
 * records in blocks, hands the runs to the vector loops and leaves to `figure_column` the single
 * columns and whatever records a run did not finish. Results are added to the figures passed in,
 * so successive pieces build up one total, with `first_record` placing each piece in its element.
 * A shape holds only for records with the list counts it was built from, which is not tested again
 * here.
 */
#include "check/figure_columns.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "check/figure_runs.h"
#include "codec/word_bytes.h"

namespace plyswap::check {

namespace {

// Four records are taken at a time into four sets of running figures, so
// that each comparison and sum waits on the one four records back, not on
// the last.
constexpr int lanes = 4;

// Reals are loaded as unsigned words of their size too, so that the bytes are in order before the
// bits are taken for a float or a double.
template <typename Word, bool Reverse>
Word load(const std::uint8_t* at) {
    Word value = codec::word_at<Word>(at);
    if constexpr (Reverse) {
        value = codec::swapped(value);
    }
    return value;
}

// Integers of up to 32 bits: a piece's sum is exact in 64 bits.
template <typename T, bool Reverse>
void integers(const std::uint8_t* at, std::int64_t count, std::size_t stride, ValueFigures& into) {
    T low[lanes];
    T high[lanes];
    // Even 2^31 values of the largest uint32 add up to less than 2^63, far more records than a
    // block of `figure_records` holds.
    std::int64_t sum[lanes] = {};
    // Each lane starts at the far end of the type's range, so a lane that no record reaches cannot
    // win the final comparison. With three records, lanes 1 to 3 stay as they are set here.
    std::fill(low, low + lanes, std::numeric_limits<T>::max());
    std::fill(high, high + lanes, std::numeric_limits<T>::lowest());
    std::int64_t r = 0;
    for (; r + lanes <= count; r += lanes, at += lanes * stride) {
        for (int k = 0; k < lanes; ++k) {
            const T value = load<T, Reverse>(at + static_cast<std::size_t>(k) * stride);
            low[k] = std::min(low[k], value);
            high[k] = std::max(high[k], value);
            sum[k] += value;
        }
    }
    // The records left over after the groups of four all go to lane 0: of ten records, eight are
    // shared among the lanes and the last two come here.
    for (; r < count; ++r, at += stride) {
        const T value = load<T, Reverse>(at);
        low[0] = std::min(low[0], value);
        high[0] = std::max(high[0], value);
        sum[0] += value;
    }
    // With no records the lanes still hold their starting values, and for uint8 these would enter
    // 255 and 0 as if they had been read.
    if (count <= 0) {
        return;
    }
    into.values += static_cast<std::uint64_t>(count);
    into.smallest =
        std::min(into.smallest, static_cast<double>(*std::min_element(low, low + lanes)));
    into.largest =
        std::max(into.largest, static_cast<double>(*std::max_element(high, high + lanes)));
    // The sum becomes a double once for the whole piece, so rounding cannot build up value by
    // value.
    into.sum += static_cast<double>(sum[0] + sum[1] + sum[2] + sum[3]);
}

// The NaN and infinite values of a column that has some, record by record.
template <typename Bits, typename Real, bool Reverse>
void specials(const std::uint8_t* at, std::int64_t count, std::size_t stride,
              std::int64_t first_record, ValueFigures& into) {
    for (std::int64_t r = 0; r < count; ++r, at += stride) {
        const Real value = std::bit_cast<Real>(load<Bits, Reverse>(at));
        if (std::isnan(value)) {
            into.note_nan(first_record + r);
        } else if (std::isinf(value)) {
            into.note_infinite(first_record + r);
        }
    }
}

// The first NaN and the first infinite value not yet known, then no further.
template <typename Bits, typename Real, bool Reverse>
void first_specials(const std::uint8_t* at, std::int64_t count, std::size_t stride,
                    std::int64_t first_record, ValueFigures& into) {
    // A negative place means not yet known. The loop ends as soon as both places are known, and
    // does not start if they were known before. No count is changed here.
    for (std::int64_t r = 0; r < count && (into.first_nan < 0 || into.first_infinite < 0);
         ++r, at += stride) {
        const Real value = std::bit_cast<Real>(load<Bits, Reverse>(at));
        if (std::isnan(value) && into.first_nan < 0) {
            into.first_nan = first_record + r;
        } else if (std::isinf(value) && into.first_infinite < 0) {
            into.first_infinite = first_record + r;
        }
    }
}

// A real is NaN or infinite when its exponent bits are all set: such a
// value takes part in no comparison or sum, and is only counted.
template <typename Bits, typename Real, bool Reverse>
void reals(const std::uint8_t* at, std::int64_t count, std::size_t stride,
           std::int64_t first_record, ValueFigures& into) {
    // `load` has already put the bits in the machine's order, so this mask needs no swapping.
    constexpr Bits exponent =
        static_cast<Bits>(sizeof(Bits) == 4 ? 0x7f800000u : 0x7ff0000000000000u);
    constexpr Real none_above = std::numeric_limits<Real>::infinity();
    const std::uint8_t* const start = at;
    Real low[lanes];
    Real high[lanes];
    double sum[lanes] = {};
    std::uint64_t special[lanes] = {};
    std::fill(low, low + lanes, none_above);
    std::fill(high, high + lanes, -none_above);
    // A NaN or infinite value is replaced by one that changes nothing: infinity for the smallest,
    // minus infinity for the largest, 0 for the sum. The lane's `special` count is all that
    // remembers it.
    const auto take = [&](int k, const std::uint8_t* from) {
        const Bits bits = load<Bits, Reverse>(from);
        const bool off = (bits & exponent) == exponent;
        const Real value = std::bit_cast<Real>(bits);
        low[k] = std::min(low[k], off ? none_above : value);
        high[k] = std::max(high[k], off ? -none_above : value);
        sum[k] += off ? 0.0 : static_cast<double>(value);
        special[k] += off ? 1 : 0;
    };
    std::int64_t r = 0;
    for (; r + lanes <= count; r += lanes, at += lanes * stride) {
        for (int k = 0; k < lanes; ++k) {
            take(k, at + static_cast<std::size_t>(k) * stride);
        }
    }
    for (; r < count; ++r, at += stride) {
        take(0, at);
    }
    if (count <= 0) {
        return;
    }
    const std::uint64_t off = special[0] + special[1] + special[2] + special[3];
    // Only finite values are counted here: ten records with one NaN and one infinity add 8.
    into.values += static_cast<std::uint64_t>(count) - off;
    into.smallest =
        std::min(into.smallest, static_cast<double>(*std::min_element(low, low + lanes)));
    into.largest =
        std::max(into.largest, static_cast<double>(*std::max_element(high, high + lanes)));
    // Floating-point sums depend on the order of adding, so another number of lanes or another
    // pairing may change the last digits.
    into.sum += (sum[0] + sum[1]) + (sum[2] + sum[3]);
    // The second, slower pass runs only when the first met such a value. It needs `start`, because
    // `at` has moved on to the end by now.
    if (off > 0) {
        specials<Bits, Real, Reverse>(start, count, stride, first_record, into);
    }
}

// Picks the loop for the column's type once, outside the loop over records. The integer loops take
// no `first_record`, as they have no NaN or infinity to place.
template <bool Reverse>
void typed(const FigureColumn& column, const std::uint8_t* at, std::int64_t count,
           std::size_t stride, std::int64_t first_record, ValueFigures& into) {
    switch (column.type) {
        case ply::ValueType::int8:
            return integers<std::int8_t, Reverse>(at, count, stride, into);
        case ply::ValueType::uint8:
            return integers<std::uint8_t, Reverse>(at, count, stride, into);
        case ply::ValueType::int16:
            return integers<std::int16_t, Reverse>(at, count, stride, into);
        case ply::ValueType::uint16:
            return integers<std::uint16_t, Reverse>(at, count, stride, into);
        case ply::ValueType::int32:
            return integers<std::int32_t, Reverse>(at, count, stride, into);
        case ply::ValueType::uint32:
            return integers<std::uint32_t, Reverse>(at, count, stride, into);
        case ply::ValueType::float32:
            return reals<std::uint32_t, float, Reverse>(at, count, stride, first_record, into);
        case ply::ValueType::float64:
            return reals<std::uint64_t, double, Reverse>(at, count, stride, first_record, into);
    }
}

// Adjacent columns of one type that the vector loops take, up to four at
// a time, made runs; the others stay columns.
void make_runs(FigureShape& shape) {
    std::vector<FigureColumn> rest;
    const std::vector<FigureColumn>& columns = shape.columns;
    for (std::size_t c = 0; c < columns.size();) {
        const FigureColumn& head = columns[c];
        const std::uint8_t size = ply::value_size(head.type);
        unsigned lanes = 1;
        // A run grows only while the next column has the same type and starts exactly where the
        // last one ends, so another list's count lying between two values breaks it. 45 floats in
        // a row make eleven runs of four, and the one left over stays a column.
        while (lanes < 4 && c + lanes < columns.size() && columns[c + lanes].type == head.type &&
               columns[c + lanes].offset == head.offset + lanes * size) {
            ++lanes;
        }
        if (lanes < 2) {
            rest.push_back(head);
            ++c;
            continue;
        }
        FigureRun run;
        run.offset = head.offset;
        run.type = head.type;
        run.lanes = static_cast<std::uint8_t>(lanes);
        // Each lane keeps its own property: x, y and z lead to three different figures, while the
        // items of one list all lead to the same.
        for (unsigned k = 0; k < lanes; ++k) {
            run.fields[k] = columns[c + k].field;
        }
        shape.runs.push_back(run);
        c += lanes;
    }
    // `columns` refers to the shape's own vector, so this may be replaced only after the loop is
    // done with it.
    shape.columns = std::move(rest);
}

// Records a block holds: as many as fit in 16 KiB, one at least.
constexpr std::size_t block_bytes = std::size_t{16} << 10;

}  // namespace

// Walks the fields in order with a running offset. A uchar count followed by three int32 items
// gives columns at 1, 5 and 9. The shape is appended to, so it should come in empty, and after a
// false result it may be partly filled.
bool figure_shape(const ply::RecordLayout& layout, std::size_t element,
                  const std::vector<std::int64_t>& counts, FigureShape& shape) {
    const ply::ElementLayout& declared = layout.elements[element];
    const auto fields = layout.fields_of(declared);
    shape.first_field = declared.first_field;
    shape.fields = declared.field_count;
    std::uint64_t offset = 0;
    std::size_t list = 0;
    for (std::size_t f = 0; f < fields.size(); ++f) {
        const ply::FieldLayout& field = fields[f];
        const std::uint8_t size = ply::value_size(field.value_type);
        std::int64_t items = 1;
        if (field.is_list) {
            // The test for a missing count must come first, as it keeps `counts[list]` within the
            // vector.
            if (list == counts.size() || counts[list] < 0) {
                return false;
            }
            items = counts[list++];
            // A list of 0 items is recorded too and its count still takes up bytes, though it
            // gives no column.
            shape.counts.push_back({static_cast<std::uint32_t>(f), items});
            offset += ply::value_size(field.count_type);
        }
        for (std::int64_t k = 0; k < items; ++k) {
            // Offsets are kept in 32 bits, so a value that starts further into the record is
            // refused before the cast could cut its offset short.
            if (offset > std::numeric_limits<std::uint32_t>::max()) {
                return false;
            }
            shape.columns.push_back({static_cast<std::uint32_t>(offset),
                                     static_cast<std::uint32_t>(f), field.value_type});
            offset += size;
        }
    }
    // Counts left over mean they were not taken from a record of this element.
    if (list != counts.size()) {
        return false;
    }
    if (has_figure_runs()) {
        make_runs(shape);
    }
    return true;
}

// Turns `reverse` into a template argument, so the loops do not test it for each value.
void figure_column(const FigureColumn& column, const std::uint8_t* records, std::int64_t count,
                   std::size_t stride, bool reverse, std::int64_t first_record,
                   ValueFigures& into) {
    const std::uint8_t* at = records + column.offset;
    if (reverse) {
        typed<true>(column, at, count, stride, first_record, into);
    } else {
        typed<false>(column, at, count, stride, first_record, into);
    }
}

}  // namespace plyswap::check

namespace plyswap::check {

void find_first_specials(const FigureColumn& column, const std::uint8_t* records,
                         std::int64_t count, std::size_t stride, bool reverse,
                         std::int64_t first_record, ValueFigures& into) {
    const std::uint8_t* at = records + column.offset;
    // Any type but float64 is read as a float, so the column must be one of reals.
    const bool wide = column.type == ply::ValueType::float64;
    if (reverse) {
        wide ? first_specials<std::uint64_t, double, true>(at, count, stride, first_record, into)
             : first_specials<std::uint32_t, float, true>(at, count, stride, first_record, into);
    } else {
        wide ? first_specials<std::uint64_t, double, false>(at, count, stride, first_record, into)
             : first_specials<std::uint32_t, float, false>(at, count, stride, first_record, into);
    }
}

// `fields` is indexed by the property's place in its element and must already have an entry for
// each. `stride` must not be 0, as the block size is divided by it.
void figure_records(const FigureShape& shape, const std::uint8_t* records, std::int64_t count,
                    std::size_t stride, bool reverse, std::int64_t first_record,
                    std::vector<ValueFigures>& fields) {
    // Records of 12 bytes go 1365 to a block; one of 20000 bytes would give 0, which is raised to
    // 1 so that the loop moves on.
    const auto block = static_cast<std::int64_t>(std::max<std::size_t>(1, block_bytes / stride));
    for (std::int64_t b = 0; b < count; b += block) {
        const std::int64_t in_block = std::min(block, count - b);
        const std::uint8_t* at = records + static_cast<std::size_t>(b) * stride;
        // Loads may reach into the records after the block, not past the last.
        const std::size_t held = static_cast<std::size_t>(count - b) * stride;
        for (const FigureRun& run : shape.runs) {
            // The result is how many records from the block's start the vector loop took; it may
            // be fewer than the block holds.
            const std::int64_t done = figure_run(run, at, held - run.offset, in_block, stride,
                                                 reverse, first_record + b, fields);
            if (done == in_block) {
                continue;
            }
            const std::uint8_t size = ply::value_size(run.type);
            // The records the run left are finished lane by lane as ordinary columns, starting
            // `done` records into the block. `first_record` is moved by `b + done` as well, or NaN
            // and infinite values would be placed too early.
            for (unsigned lane = 0; lane < run.lanes; ++lane) {
                const FigureColumn column{run.offset + lane * size, run.fields[lane], run.type};
                figure_column(column, at + static_cast<std::size_t>(done) * stride, in_block - done,
                              stride, reverse, first_record + b + done, fields[column.field]);
            }
        }
        for (const FigureColumn& column : shape.columns) {
            figure_column(column, at, in_block, stride, reverse, first_record + b,
                          fields[column.field]);
        }
    }
}

}  // namespace plyswap::check
