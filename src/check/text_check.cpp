#include "check/text_check.h"

#include <optional>
#include <span>
#include <vector>

#include "check/figure_batches.h"
#include "codec/record_walk.h"
#include "stream/text_values.h"

namespace plyswap::check {

namespace {

// Looks at each value as it is read; keeps the record counted through the
// body that was begun last.
class InspectingSink {
public:
    InspectingSink(const ply::RecordLayout& layout, Inspections& inspections,
                   const stream::TextValues& source, std::int64_t before_first, Figures* figures)
        : layout_(layout),
          inspections_(inspections),
          source_(source),
          begun_(before_first),
          figures_(figures) {}

    void begin_record(const codec::WalkPlace& place) {
        ++begun_;
        open_ = true;
        before_element_ = begun_ - place.record;
        const auto element = static_cast<std::size_t>(place.element - layout_.elements.data());
        if (element != element_ || !looked_known_) {
            element_ = element;
            looked_at_ = inspections_.fields_of(element);
            fields_ = layout_.fields_of(*place.element).data();
            looked_known_ = true;
        }
        line_ = source_.line();
    }
    void value(const codec::WalkPlace& place, const codec::Number& number) {
        const auto field = static_cast<std::size_t>(place.field - fields_);
        const Inspection inspection = looked_at_.empty() ? Inspection::none : looked_at_[field];
        if (figures_ != nullptr) {
            figure(place, number);
        }
        if (place.field->is_list && !place.in_list) {
            if (number.integer < 0) {
                inspections_.negative_count(element_, place.record, line_);
            }
            return;
        }
        // Only a value worth a finding leaves the sink.
        if (inspection == Inspection::coordinate) {
            if (!is_finite(number)) {
                inspections_.coordinate(element_, place.record, line_, number);
            }
        } else if (inspection == Inspection::vertex_index) {
            if (outside_vertices(number, inspections_.vertices())) {
                inspections_.vertex_index(element_, place.record, line_, number);
            }
        }
    }
    void end_record(const codec::WalkPlace&) {
        open_ = false;
        if (figures_ != nullptr) {
            figures_->records(element_, 1, 0);
        }
    }
    void abandon_record() {}

    std::int64_t begun() const { return begun_; }
    // The element of the record begun last, and the records before it.
    std::size_t element() const { return element_; }
    std::int64_t before_element() const { return before_element_; }
    // Whether the record begun last is not yet whole.
    bool open() const { return open_; }

private:
    void figure(const codec::WalkPlace& place, const codec::Number& number) {
        const auto field = static_cast<std::size_t>(place.field - layout_.fields.data());
        if (place.field->is_list && !place.in_list) {
            figures_->list_count(field, number.integer);
        } else {
            figures_->value(field, place.record, number);
        }
    }

    const ply::RecordLayout& layout_;
    Inspections& inspections_;
    const stream::TextValues& source_;
    std::int64_t begun_;
    Figures* figures_;
    bool open_ = false;
    std::size_t element_ = 0;
    std::int64_t before_element_ = 0;
    // What the element's fields are looked at for, found once an element.
    std::span<const Inspection> looked_at_;
    const ply::FieldLayout* fields_ = nullptr;  // the element's first
    bool looked_known_ = false;
    std::uint64_t line_ = 0;
};

// The element and record of a record counted through the body.
std::pair<std::size_t, std::int64_t> place_of(const ply::RecordLayout& layout,
                                              std::int64_t counted) {
    for (std::size_t e = 0; e < layout.elements.size(); ++e) {
        const ply::ElementLayout& element = layout.elements[e];
        if (element.field_count == 0) {
            continue;
        }
        if (counted < element.records) {
            return {e, counted};
        }
        counted -= element.records;
    }
    return {layout.elements.size(), 0};
}

// What a batch's check found, kept beside it until it is taken back.
struct BatchFindings {
    std::optional<Inspections> inspections;
    std::optional<Figures> figures;  // when the values are figured
    std::optional<stream::TextValues::OtherLineEnd> other_line_end;
};

// Checks the records of batches of whole lines on the helpers, as long as
// each batch is found sound as the one-thread check would find it: what they
// found, and their figures with `figures`, is added in order; where the
// check goes on is returned.
stream::SharedEnd check_batches(const ply::RecordLayout& layout, stream::InputWindow& input,
                                std::uint64_t first_line, ply::LineEnding ending,
                                Inspections& inspections, Figures* figures, TextBodyCheck& check,
                                const stream::BatchedWalk& batching) {
    const bool cr_lines = ending == ply::LineEnding::cr;
    const std::int64_t records = codec::walked_records(layout);
    const stream::BatchSizing sizing = stream::size_batches(batching);
    std::vector<BatchFindings> beside(sizing.batches);
    stream::BatchInputs inputs(sizing.batches);
    const auto work = [&](stream::Batch& batch) {
        BatchFindings& found = beside[batch.slot];
        if (!found.inspections) {
            found.inspections.emplace(layout);
        }
        found.inspections->clear();
        if (figures != nullptr) {
            if (!found.figures) {
                found.figures.emplace(layout);
            }
            found.figures->clear();
        }
        stream::InputWindow& in = inputs.view(batch, sizing.batch_bytes);
        stream::TextValues source(in, batch.first_line, cr_lines);
        source.watch_line_ends(ending);
        InspectingSink sink(layout, *found.inspections, source, batch.first_record - 1,
                            found.figures ? &*found.figures : nullptr);
        codec::WalkNotes notes;
        const codec::WalkEnd end =
            codec::walk_records(layout, source, sink, notes, {batch.first_record, batch.records});
        found.other_line_end = source.other_line_end();
        batch.plain = end == codec::WalkEnd::complete && in.size() == 0 && !in.fill();
    };
    const auto cut = [&](std::span<const std::uint8_t> bytes, std::int64_t given,
                         stream::Batch& batch) {
        return stream::cut_text_lines(bytes, sizing.batch_bytes, cr_lines, records - given, batch);
    };
    const auto take = [&](stream::Batch& batch) {
        if (!batch.plain) {
            return stream::TakenBatch::walk_here;
        }
        const BatchFindings& found = beside[batch.slot];
        inspections.take(*found.inspections);
        if (figures != nullptr) {
            figures->take(*found.figures);
        }
        if (!check.other_line_end) {
            check.other_line_end = found.other_line_end;
        }
        return stream::TakenBatch::next;
    };
    return stream::share_batches(input, sizing, first_line, work, cut, take);
}

bool is_blank_byte(std::uint8_t byte) {
    return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
}

}  // namespace

TextBodyCheck check_text_body(const ply::RecordLayout& layout, stream::InputWindow& input,
                              std::uint64_t first_line, ply::LineEnding ending,
                              Inspections& inspections, std::size_t kept_faults, Figures* figures,
                              const stream::BatchedWalk& batching) {
    const bool cr_lines = ending == ply::LineEnding::cr;
    TextBodyCheck check;
    const std::int64_t records = codec::walked_records(layout);
    const stream::BatchedWalk shared_walk =
        figures ? with_room_for_figures(batching, Figures::most_bytes(layout)) : batching;
    const stream::SharedEnd shared =
        check_batches(layout, input, first_line, ending, inspections, figures, check, shared_walk);
    std::int64_t next = shared.records;  // the record to read next
    std::uint64_t line = shared.line;
    // Where the walk was when it stopped: it is taken up from there.
    codec::RecordRange from;
    for (;;) {
        stream::TextValues source(input, line, cr_lines);
        if (!check.other_line_end) {
            source.watch_line_ends(ending);
        }
        InspectingSink sink(layout, inspections, source, next - 1, figures);
        codec::WalkNotes notes;
        from.first = next;
        const codec::WalkEnd end = codec::walk_records(layout, source, sink, notes, from);
        if (!check.other_line_end) {
            check.other_line_end = source.other_line_end();
        }
        if (end == codec::WalkEnd::complete) {
            break;
        }
        if (end == codec::WalkEnd::input_ended) {
            // The text ends in the record begun last, or before the next.
            const std::int64_t first_missing = sink.open() ? sink.begun() : sink.begun() + 1;
            const auto [element, record] = place_of(layout, first_missing);
            check.ended_early =
                TextEarlyEnd{element, record, source.line(), records - first_missing};
            return check;
        }
        if (!source.fault()) {
            check.failed = true;  // a read failed
            return check;
        }
        const codec::ValueFault& fault = *source.fault();
        if (check.fault_count++ < kept_faults) {
            check.faults.push_back(fault);
        }
        from.from_element = sink.element();
        from.records_before = sink.before_element();
        if (fault.kind == codec::ValueFault::Kind::blank_line) {
            // The blank lines are passed: the record due is on the next line.
            next = sink.begun() + 1;
            line = source.line();
            continue;
        }
        source.skip_line();
        if (!check.other_line_end) {
            check.other_line_end = source.other_line_end();
        }
        next = sink.begun() + 1;
        line = source.line();
    }
    // Text after the last record, unless it is blank.
    bool blank = true;
    std::uint64_t rest = 0;
    while (input.size() > 0 || input.fill()) {
        for (const std::uint8_t byte : input.bytes()) {
            blank = blank && is_blank_byte(byte);
        }
        rest += input.size();
        input.consume(input.size());
    }
    check.tail_bytes = blank ? 0 : rest;
    check.failed = input.failure().has_value();
    return check;
}

}  // namespace plyswap::check
