#include "conversion/uniform_check.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "conversion/buffer_memory.h"
#include "conversion/list_count.h"
#include "conversion/number_text.h"
#include "conversion/record_steps.h"
#include "conversion/word_probes.h"

namespace plyswap::conversion {

namespace {

// One value looked at in every record of a piece, at the same place in each.
struct Column {
    enum class Kind : std::uint8_t { count, coordinate, index };
    Kind kind = Kind::count;
    std::uint32_t offset = 0;  // in the record
    std::uint8_t size = 0;
    ValueType type = ValueType::uint8;  // a coordinate's or an index's
    std::uint32_t expected = 0;         // a count's bytes as they lie in the first record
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
    std::int64_t per_piece = 1;
    std::uint64_t first_piece = 0;
    std::size_t element = 0;
};

struct Plan {
    std::vector<Shape> shapes;
    std::uint64_t pieces = 0;
    WalkFrom end;  // where the guess stops: the first element it cannot cover, or the tail
};

// Indices of more items than this in one list are not worth a column each.
constexpr std::uint64_t most_columns_per_list = 16;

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
        const ListCount count =
            read_list_count(count_bytes, step.count_size, step.count_signed, big_endian);
        if (count.negative || count.items > piece_bytes) {
            return false;
        }
        Column column{Column::Kind::count, static_cast<std::uint32_t>(offset), step.count_size,
                      ValueType::uint8, 0};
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
        offset += count.items * step.size;
    }
    shape.size = offset;
    return offset > 0 && offset <= piece_bytes;
}

// The vector loop that tests a run of these columns.
WordProbe::Test test_of(const Column& column) {
    if (column.kind == Column::Kind::index) {
        return WordProbe::Test::index_below;
    }
    return column.size == 8 ? WordProbe::Test::finite_double : WordProbe::Test::finite_float;
}

// How many columns from `first` on are values of one test lying side by
// side, up to four: what the vector loops can test; 0 for none.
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

void find_one_run(Shape& shape) {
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
}

Plan plan_of(const RecordLayout& layout, bool big_endian, std::uint64_t body,
             platform::InputStream& input, const Inspections& inspections,
             std::size_t piece_bytes) {
    Plan plan;
    std::uint64_t at = body;
    for (std::size_t e = 0; e < layout.elements.size(); ++e) {
        const ElementLayout& element = layout.elements[e];
        if (element.property_count == 0 || element.records == 0) {
            continue;
        }
        Shape shape;
        shape.element = e;
        shape.start = at;
        shape.records = element.records;
        std::uint64_t bytes = 0;
        if (!shape_of(record_steps(layout, e, inspections), big_endian, input, piece_bytes,
                      shape) ||
            __builtin_mul_overflow(static_cast<std::uint64_t>(element.records), shape.size,
                                   &bytes) ||
            __builtin_add_overflow(at, bytes, &at)) {
            plan.end = {e, 0, shape.start};
            return plan;
        }
        find_one_run(shape);
        shape.per_piece = shape.columns.empty()
                              ? element.records
                              : static_cast<std::int64_t>(piece_bytes / shape.size);
        shape.first_piece = plan.pieces;
        plan.pieces +=
            static_cast<std::uint64_t>((element.records + shape.per_piece - 1) / shape.per_piece);
        plan.shapes.push_back(std::move(shape));
    }
    plan.end = {layout.elements.size(), 0, at};
    return plan;
}

template <typename T>
T load(const std::uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename T>
T reversed(T value) {
    using Bits = std::make_unsigned_t<T>;
    auto bits = static_cast<Bits>(value);
    if constexpr (sizeof(T) == 2) {
        bits = __builtin_bswap16(bits);
    } else if constexpr (sizeof(T) == 4) {
        bits = __builtin_bswap32(bits);
    }
    return static_cast<T>(bits);
}

// Each loop below looks at one column of `count` records `stride` bytes
// apart and only gathers whether any is off, so that it runs without a branch.

template <typename Bits>
bool counts_are(const std::uint8_t* at, std::int64_t count, std::size_t stride, Bits expected) {
    Bits differ = 0;
    for (std::int64_t r = 0; r < count; ++r, at += stride) {
        differ |= static_cast<Bits>(load<Bits>(at) ^ expected);
    }
    return differ == 0;
}

// A float is finite unless its exponent bits are all set; `exponent` is the
// mask of those bits as they lie in the file's byte order.
template <typename Bits>
bool all_finite(const std::uint8_t* at, std::int64_t count, std::size_t stride, Bits exponent) {
    bool any = false;
    for (std::int64_t r = 0; r < count; ++r, at += stride) {
        any |= (load<Bits>(at) & exponent) == exponent;
    }
    return !any;
}

template <typename T, bool Reverse>
bool all_below(const std::uint8_t* at, std::int64_t count, std::size_t stride,
               std::uint64_t limit) {
    bool any = false;
    for (std::int64_t r = 0; r < count; ++r, at += stride) {
        T value = load<T>(at);
        if constexpr (Reverse) {
            value = reversed(value);
        }
        // A negative index becomes a number past any limit.
        any |= static_cast<std::uint64_t>(static_cast<std::int64_t>(value)) >= limit;
    }
    return !any;
}

template <bool Reverse>
bool indices_below(const Column& column, const std::uint8_t* at, std::int64_t count,
                   std::size_t stride, std::uint64_t limit) {
    switch (column.type) {
        case ValueType::int8:
            return all_below<std::int8_t, Reverse>(at, count, stride, limit);
        case ValueType::uint8:
            return all_below<std::uint8_t, Reverse>(at, count, stride, limit);
        case ValueType::int16:
            return all_below<std::int16_t, Reverse>(at, count, stride, limit);
        case ValueType::uint16:
            return all_below<std::uint16_t, Reverse>(at, count, stride, limit);
        case ValueType::int32:
            return all_below<std::int32_t, Reverse>(at, count, stride, limit);
        case ValueType::uint32:
            return all_below<std::uint32_t, Reverse>(at, count, stride, limit);
        case ValueType::float32:
        case ValueType::float64:
            break;
    }
    return false;
}

bool column_passes(const Column& column, const std::uint8_t* records, std::int64_t count,
                   std::size_t stride, bool reverse, std::uint64_t vertices) {
    const std::uint8_t* at = records + column.offset;
    switch (column.kind) {
        case Column::Kind::count:
            return column.size == 1
                       ? counts_are<std::uint8_t>(at, count, stride,
                                                  static_cast<std::uint8_t>(column.expected))
                   : column.size == 2
                       ? counts_are<std::uint16_t>(at, count, stride,
                                                   static_cast<std::uint16_t>(column.expected))
                       : counts_are<std::uint32_t>(at, count, stride, column.expected);
        case Column::Kind::coordinate:
            if (column.type == ValueType::float32) {
                const std::uint32_t mask = 0x7f800000u;
                return all_finite<std::uint32_t>(at, count, stride,
                                                 reverse ? __builtin_bswap32(mask) : mask);
            }
            {
                const std::uint64_t mask = 0x7ff0000000000000u;
                return all_finite<std::uint64_t>(at, count, stride,
                                                 reverse ? __builtin_bswap64(mask) : mask);
            }
        case Column::Kind::index:
            return reverse ? indices_below<true>(column, at, count, stride, vertices)
                           : indices_below<false>(column, at, count, stride, vertices);
    }
    return false;
}

// What a piece that passed holds worth a finding, counted as the walk counts.
struct PieceFindings {
    std::uint64_t piece = 0;
    std::size_t element = 0;
    Tally non_finite;
    Tally out_of_range;
};

// Pieces with findings kept at once at most: past them the walk goes on.
constexpr std::size_t most_pieces_with_findings = std::size_t{1} << 16;

class PieceChecker {
public:
    PieceChecker(const Plan& plan, bool big_endian, platform::InputStream& input,
                 std::uint64_t vertices, std::size_t piece_bytes)
        : plan_(plan),
          big_(big_endian),
          reverse_(big_endian != (std::endian::native == std::endian::big)),
          input_(input),
          vertices_(vertices),
          piece_bytes_(piece_bytes),
          first_failed_(plan.pieces) {}

    // Takes pieces in turn until none is left or one before them failed.
    void work() {
        BufferMemory buffer(piece_bytes_);
        std::vector<ProbeMark> marks;
        for (;;) {
            const std::uint64_t piece = next_.fetch_add(1, std::memory_order_relaxed);
            if (piece >= first_failed_.load(std::memory_order_relaxed)) {
                return;
            }
            if (!passes(piece, buffer.data(), marks)) {
                std::uint64_t failed = first_failed_.load(std::memory_order_relaxed);
                while (piece < failed && !first_failed_.compare_exchange_weak(failed, piece)) {
                }
            }
        }
    }

    // Adds the findings of the pieces before the first that failed, in
    // the order of the records.
    void add_findings(Inspections& inspections) {
        const std::uint64_t failed = first_failed_.load();
        std::sort(found_.begin(), found_.end(),
                  [](const PieceFindings& a, const PieceFindings& b) { return a.piece < b.piece; });
        for (const PieceFindings& found : found_) {
            if (found.piece < failed) {
                inspections.take(found.element, found.non_finite, found.out_of_range);
            }
        }
    }

    // One record's findings, value by value.
    void count_record(const Shape& shape, const std::uint8_t* record, std::int64_t index,
                      std::uint64_t position, PieceFindings& found) const {
        const auto vertices = static_cast<std::int64_t>(vertices_);
        bool off = false;
        for (const Column& column : shape.columns) {
            if (column.kind == Column::Kind::count) {
                continue;
            }
            const Number value = number_from_bytes(record + column.offset, column.type, big_);
            if (column.kind == Column::Kind::coordinate) {
                off = off || !(value.type == ValueType::float32 ? std::isfinite(value.single)
                                                                : std::isfinite(value.real));
            } else if (value.integer < 0 || value.integer >= vertices) {
                found.out_of_range.note(index, position);
            }
        }
        if (off) {
            found.non_finite.note(index, position);
        }
    }

    // Where the walk goes on after the pieces that passed.
    WalkFrom end() const {
        const std::uint64_t failed = first_failed_.load();
        if (failed >= plan_.pieces) {
            return plan_.end;
        }
        const Shape& shape = shape_of_piece(failed);
        const std::int64_t record =
            static_cast<std::int64_t>(failed - shape.first_piece) * shape.per_piece;
        return {shape.element, record,
                shape.start + static_cast<std::uint64_t>(record) * shape.size};
    }

private:
    const Shape& shape_of_piece(std::uint64_t piece) const {
        const auto after = std::upper_bound(
            plan_.shapes.begin(), plan_.shapes.end(), piece,
            [](std::uint64_t p, const Shape& shape) { return p < shape.first_piece; });
        return *(after - 1);
    }

    bool passes(std::uint64_t piece, std::uint8_t* buffer, std::vector<ProbeMark>& marks) {
        const Shape& shape = shape_of_piece(piece);
        const std::int64_t first =
            static_cast<std::int64_t>(piece - shape.first_piece) * shape.per_piece;
        const std::int64_t count = std::min(shape.per_piece, shape.records - first);
        const std::uint64_t offset = shape.start + static_cast<std::uint64_t>(first) * shape.size;
        const std::uint64_t bytes = static_cast<std::uint64_t>(count) * shape.size;
        if (shape.columns.empty()) {
            // Nothing to look at: the records need only be there.
            std::uint8_t last = 0;
            const platform::Transfer read = input_.read_at(offset + bytes - 1, {&last, 1});
            return read.error == 0 && read.count == 1;
        }
        const platform::Transfer read =
            input_.read_at(offset, {buffer, static_cast<std::size_t>(bytes)});
        if (read.error != 0 || static_cast<std::uint64_t>(read.count) != bytes) {
            return false;
        }
        const std::vector<Column>& columns = shape.columns;
        // A record of another shape ends the pass.
        for (const Column& column : columns) {
            if (column.kind == Column::Kind::count &&
                !column_passes(column, buffer, count, shape.size, reverse_, vertices_)) {
                return false;
            }
        }
        // One run is tested and counted in the same loop; otherwise the
        // records are counted one by one only where the vector loops found
        // something.
        if (shape.one_run == 0 && values_pass(shape, buffer, count, bytes)) {
            return true;
        }
        return count_findings(shape, piece, first, offset, buffer, count, marks);
    }

    // Whether no inspected value of the piece is worth a finding.
    bool values_pass(const Shape& shape, const std::uint8_t* buffer, std::int64_t count,
                     std::uint64_t bytes) const {
        const std::vector<Column>& columns = shape.columns;
        for (std::size_t c = 0; c < columns.size();) {
            if (columns[c].kind == Column::Kind::count) {
                ++c;
                continue;
            }
            const unsigned lanes = run_at(columns, c);
            std::int64_t probed = 0;
            if (lanes > 0) {
                const WordProbe probe{test_of(columns[c]), lanes, reverse_,
                                      is_signed_integer(columns[c].type), vertices_};
                const ProbeResult result = probe_words(
                    probe, buffer + columns[c].offset,
                    static_cast<std::size_t>(bytes) - columns[c].offset, count, shape.size);
                if (!result.passed) {
                    return false;
                }
                probed = result.records;
            }
            // The scalar loops take what the vector loop left.
            const std::size_t end = c + std::max(lanes, 1u);
            for (; c < end; ++c) {
                if (!column_passes(columns[c], buffer + probed * shape.size, count - probed,
                                   shape.size, reverse_, vertices_)) {
                    return false;
                }
            }
        }
        return true;
    }

    // The piece's findings, record by record, by the walk's rules: a vertex
    // counts once however many of its coordinates are off; every index
    // outside the vertices counts. False when too many pieces had some.
    bool count_findings(const Shape& shape, std::uint64_t piece, std::int64_t first,
                        std::uint64_t offset, const std::uint8_t* buffer, std::int64_t count,
                        std::vector<ProbeMark>& marks) {
        PieceFindings found{piece, shape.element, {}, {}};
        // Where the values looked at are one run, the vector loop names the
        // records to count; the records it cannot load are counted one by one.
        std::int64_t marked = 0;
        const std::vector<Column>& columns = shape.columns;
        if (shape.one_run > 0) {
            const Column* run = &columns[shape.run_start];
            const bool coordinates = run->kind == Column::Kind::coordinate;
            marks.clear();
            marked = mark_words({test_of(*run), shape.one_run, reverse_,
                                 is_signed_integer(run->type), vertices_},
                                buffer + run->offset,
                                static_cast<std::size_t>(count) * shape.size - run->offset, count,
                                shape.size, marks)
                         .records;
            for (const ProbeMark& mark : marks) {
                const std::int64_t record = first + mark.record;
                const std::uint64_t position =
                    offset + static_cast<std::uint64_t>(mark.record) * shape.size;
                if (coordinates) {
                    found.non_finite.note(record, position);
                    continue;
                }
                for (int k = std::popcount(mark.lanes); k > 0; --k) {
                    found.out_of_range.note(record, position);
                }
            }
        }
        for (std::int64_t r = marked; r < count; ++r) {
            count_record(shape, buffer + static_cast<std::uint64_t>(r) * shape.size, first + r,
                         offset + static_cast<std::uint64_t>(r) * shape.size, found);
        }
        if (found.non_finite.count == 0 && found.out_of_range.count == 0) {
            return true;
        }
        const std::lock_guard<std::mutex> hold(found_lock_);
        if (found_.size() >= most_pieces_with_findings) {
            return false;
        }
        found_.push_back(found);
        return true;
    }

    const Plan& plan_;
    bool big_;
    bool reverse_;
    platform::InputStream& input_;
    std::uint64_t vertices_;
    std::size_t piece_bytes_;
    std::atomic<std::uint64_t> next_{0};
    std::atomic<std::uint64_t> first_failed_;
    std::mutex found_lock_;
    std::vector<PieceFindings> found_;
};

}  // namespace

std::optional<WalkFrom> check_uniform_records(const RecordLayout& layout, bool big_endian,
                                              std::uint64_t body, platform::InputStream& input,
                                              Inspections& inspections,
                                              const UniformCheckOptions& options) {
    if (!input.reads_at_offsets() || options.piece_bytes == 0) {
        return std::nullopt;
    }
    const Plan plan = plan_of(layout, big_endian, body, input, inspections, options.piece_bytes);
    if (plan.pieces == 0) {
        return plan.end;
    }
    const std::uint64_t vertices =
        inspections.knows_vertices() ? static_cast<std::uint64_t>(inspections.vertices()) : 0;
    PieceChecker checker(plan, big_endian, input, vertices, options.piece_bytes);
    // A helper thread costs more than a few pieces take.
    const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
    const unsigned threads = plan.pieces < 8 ? 1 : std::clamp(options.threads, 1u, cores);
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t) {
        helpers.emplace_back([&checker] { checker.work(); });
    }
    checker.work();
    for (std::thread& helper : helpers) {
        helper.join();
    }
    checker.add_findings(inspections);
    return checker.end();
}

}  // namespace plyswap::conversion
