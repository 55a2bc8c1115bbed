#include "check/uniform_check.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "check/column_loops.h"
#include "check/piece_figures.h"
#include "check/uniform_plan.h"
#include "check/word_probes.h"
#include "codec/number_text.h"
#include "platform/processor_pin.h"
#include "stream/buffer_memory.h"
#include "stream/helper_thread.h"

namespace plyswap::check {

namespace {

// What a piece that passed holds worth a finding, counted as the walk counts.
struct PieceFindings {
    std::uint64_t piece = 0;
    std::size_t element = 0;
    Tally non_finite;
    Tally out_of_range;
};

// Pieces with findings kept at once at most: past them the walk goes on.
constexpr std::size_t most_pieces_with_findings = std::size_t{1} << 16;

// The vector loop that tests a run of these columns.
WordProbe::Test test_of(const Column& column) {
    if (column.kind == Column::Kind::index) {
        return WordProbe::Test::index_below;
    }
    return column.size == 8 ? WordProbe::Test::finite_double : WordProbe::Test::finite_float;
}

class PieceChecker {
public:
    PieceChecker(const UniformPlan& plan, bool big_endian, platform::InputStream& input,
                 std::uint64_t vertices, const UniformCheckOptions& options)
        : plan_(plan),
          big_(big_endian),
          reverse_(big_endian != (std::endian::native == std::endian::big)),
          input_(input),
          vertices_(vertices),
          piece_bytes_(options.piece_bytes),
          piece_at_(options.piece_at),
          after_first_piece_(options.after_first_piece),
          first_failed_(plan.pieces) {}

    // With figures, the pieces that pass are figured too. In an order of
    // pieces a test gives, a later piece may come first on one thread:
    // then every piece has its slot, and none waits.
    void figure_into(Figures& figures, unsigned threads) {
        const std::size_t slots =
            piece_at_ ? std::max<std::uint64_t>(plan_.pieces, 1) : std::size_t{4} * threads;
        slots_.emplace(figures, slots, first_failed_);
    }

    // Takes pieces in turn until none is left or one before them failed.
    void work() {
        stream::BufferMemory buffer(piece_bytes_);
        std::vector<ProbeMark> marks;
        for (;;) {
            const std::uint64_t turn = next_.fetch_add(1, std::memory_order_relaxed);
            if (turn >= plan_.pieces) {
                return;
            }
            const std::uint64_t piece = piece_at_ ? piece_at_(turn) : turn;
            if (piece >= first_failed_.load(std::memory_order_relaxed)) {
                // In their own order every later piece lies past it too.
                if (!piece_at_) {
                    return;
                }
                continue;
            }
            if (slots_ && !slots_->wait_for(piece)) {
                continue;
            }
            if (!passes(piece, buffer.data(), marks)) {
                fail_from(piece);
            } else if (slots_) {
                figure(piece, buffer.data());
            }
        }
    }

    // No piece from `piece` on passes.
    void fail_from(std::uint64_t piece) {
        std::uint64_t failed = first_failed_.load(std::memory_order_relaxed);
        while (piece < failed && !first_failed_.compare_exchange_weak(failed, piece)) {
        }
        if (slots_) {
            slots_->wake();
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
            const codec::Number value =
                codec::number_from_bytes(record + column.offset, column.type, big_);
            if (column.kind == Column::Kind::coordinate) {
                off = off || !is_finite(value);
            } else if (outside_vertices(value, vertices)) {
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
    // The figures of a piece that passed, column by column from its bytes.
    void figure(std::uint64_t piece, const std::uint8_t* buffer) {
        const Shape& shape = shape_of_piece(piece);
        const std::int64_t first =
            static_cast<std::int64_t>(piece - shape.first_piece) * shape.per_piece;
        const std::int64_t count = std::min(shape.per_piece, shape.records - first);
        PieceFigures::Slot& slot = slots_->slot(piece);
        slot.element = shape.element;
        slot.shape = &shape.figures;
        slot.records = {};
        slot.records.note(count, shape.size);
        const bool figured = !shape.figures.columns.empty() || !shape.figures.runs.empty();
        slot.fields.assign(figured ? shape.figures.fields : 0, {});
        if (figured) {
            figure_records(shape.figures, buffer, count, shape.size, reverse_, first, slot.fields);
        }
        slots_->filled(piece);
    }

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
        if (shape.columns.empty() && shape.figures.columns.empty() && shape.figures.runs.empty()) {
            // Nothing to look at: the records need only be there.
            std::uint8_t last = 0;
            const platform::Transfer read = input_.read_at(offset + bytes - 1, {&last, 1});
            return read.error == 0 && read.count == 1;
        }
        const std::uint8_t* held = read_piece(offset, bytes, buffer);
        if (held == nullptr) {
            return false;
        }
        return piece_passes(shape, piece, first, count, offset, bytes, held, marks);
    }

    // The piece's bytes read into the buffer (a mapping measured slower
    // here: its page tables cost what the copy does, and two threads
    // contend for them); none when the file does not hold them all.
    const std::uint8_t* read_piece(std::uint64_t offset, std::uint64_t bytes,
                                   std::uint8_t* buffer) {
        const platform::Transfer read =
            input_.read_at(offset, {buffer, static_cast<std::size_t>(bytes)});
        if (after_first_piece_ && !first_read_.exchange(true)) {
            after_first_piece_();
        }
        return read.error == 0 && static_cast<std::uint64_t>(read.count) == bytes ? buffer
                                                                                  : nullptr;
    }

    bool piece_passes(const Shape& shape, std::uint64_t piece, std::int64_t first,
                      std::int64_t count, std::uint64_t offset, std::uint64_t bytes,
                      const std::uint8_t* buffer, std::vector<ProbeMark>& marks) {
        const std::vector<Column>& columns = shape.columns;
        // A record of another shape ends the pass.
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (columns[c].kind == Column::Kind::count &&
                static_cast<int>(c) != shape.fused_count &&
                !column_passes(columns[c], buffer, count, shape.size, reverse_, vertices_)) {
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
                                      ply::is_signed_integer(columns[c].type), vertices_};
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
            const Column* fused = shape.fused_count < 0
                                      ? nullptr
                                      : &columns[static_cast<std::size_t>(shape.fused_count)];
            const ProbeResult probed = mark_words(
                {test_of(*run), shape.one_run, reverse_, ply::is_signed_integer(run->type),
                 vertices_, fused ? fused->size : 0u, fused ? fused->expected : 0u},
                buffer + run->offset, static_cast<std::size_t>(count) * shape.size - run->offset,
                count, shape.size, marks);
            marked = probed.records;
            // The loop took the counts of the records it tested; the rest
            // are tested here.
            if (probed.counts_differ ||
                (shape.fused_count >= 0 &&
                 !column_passes(columns[static_cast<std::size_t>(shape.fused_count)],
                                buffer + static_cast<std::uint64_t>(marked) * shape.size,
                                count - marked, shape.size, reverse_, vertices_))) {
                return false;
            }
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

    const UniformPlan& plan_;
    bool big_;
    bool reverse_;
    platform::InputStream& input_;
    std::uint64_t vertices_;
    std::size_t piece_bytes_;
    const std::function<std::uint64_t(std::uint64_t)>& piece_at_;
    const std::function<void()>& after_first_piece_;
    std::atomic<bool> first_read_{false};
    std::atomic<std::uint64_t> next_{0};
    std::atomic<std::uint64_t> first_failed_;
    std::mutex found_lock_;
    std::vector<PieceFindings> found_;
    std::optional<PieceFigures> slots_;
};

}  // namespace

std::optional<WalkFrom> check_uniform_records(const ply::RecordLayout& layout, bool big_endian,
                                              std::uint64_t body, platform::InputStream& input,
                                              Inspections& inspections,
                                              const UniformCheckOptions& options,
                                              Figures* figures) {
    if (!input.reads_at_offsets() || options.piece_bytes == 0) {
        return std::nullopt;
    }
    const UniformPlan plan = plan_uniform_body(layout, big_endian, body, input, inspections,
                                               options.piece_bytes, figures != nullptr);
    if (plan.pieces == 0) {
        return plan.end;
    }
    const std::uint64_t vertices =
        inspections.knows_vertices() ? static_cast<std::uint64_t>(inspections.vertices()) : 0;
    PieceChecker checker(plan, big_endian, input, vertices, options);
    // A helper thread costs more than a few pieces take.
    const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
    const unsigned threads = plan.pieces < 8 ? 1 : std::clamp(options.threads, 1u, cores);
    if (figures != nullptr) {
        checker.figure_into(*figures, threads);
    }
    // What any of them threw (memory that could not be had) is thrown here
    // once all have stopped; fewer helpers start when the system has fewer.
    // The others are stopped, lest one wait for a piece that never comes.
    std::mutex thrown_lock;
    std::exception_ptr thrown;
    // Each thread on a processor of its own, lest the system run them on one.
    const std::vector<int>& processors = platform::processor_ids();
    const auto work = [&checker, &thrown_lock, &thrown, &processors, threads](unsigned index) {
        const platform::ProcessorPin pin(platform::processor_for(processors, threads, index));
        try {
            checker.work();
        } catch (...) {
            checker.fail_from(0);
            const std::lock_guard<std::mutex> hold(thrown_lock);
            if (!thrown) {
                thrown = std::current_exception();
            }
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads);
    for (unsigned t = 1; t < threads; ++t) {
        std::thread helper = stream::start_helper_thread([&work, t] { work(t); });
        if (!helper.joinable()) {
            break;
        }
        helpers.push_back(std::move(helper));
    }
    work(0);
    for (std::thread& helper : helpers) {
        helper.join();
    }
    if (thrown) {
        std::rethrow_exception(thrown);
    }
    checker.add_findings(inspections);
    return checker.end();
}

}  // namespace plyswap::check
