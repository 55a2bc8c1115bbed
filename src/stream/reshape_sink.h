// A sink of the walk over records that writes another layout into the sink
// it wraps: the records of dropped elements and the values of dropped
// properties left out, every other value given its new type (codec/
// value_cast.h), and vertex indices moved on for a merge. A value the new
// type cannot hold stops the walk where it is, with why.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codec/record_walk.h"
#include "codec/value_cast.h"
#include "ply/reshape_plan.h"
#include "stream/record_mends.h"

namespace plyswap::stream {

// Where a value could not be written, and why.
struct CastFault {
    std::size_t element = 0;  // in the input's layout
    std::int64_t record = 0;
    std::size_t field = 0;  // in the input's layout
    bool in_list = false;   // an item, not the count
    std::uint64_t item = 0;
    std::string problem;          // "1e+300 is out of range for float"
    std::size_t value_bytes = 0;  // the value's size in the input, for a binary input's offset
};

template <typename Sink>
class ReshapeSink {
public:
    // `shifts`, when given, holds for each field of `input` a number added
    // to every value of it (its items, for a list): vertex indices moved on
    // by the vertices merged before them.
    // `mends`, when given, are a repair's changes to the records.
    ReshapeSink(const ply::RecordLayout& input, const ply::ReshapePlan& plan, Sink& inner,
                const std::vector<std::int64_t>* shifts = nullptr,
                const RecordMends* mends = nullptr)
        : input_(input), plan_(plan), inner_(inner), shifts_(shifts), mends_(mends) {}

    void begin_record(const codec::WalkPlace& place) {
        kept_ =
            plan_.elements[static_cast<std::size_t>(place.element - input_.elements.data())].kept;
        if (kept_) {
            inner_.begin_record(place);
        }
        outside_ = false;
    }

    codec::WalkEnd value(const codec::WalkPlace& place, const codec::Number& number) {
        if (!kept_) {
            return codec::WalkEnd::complete;
        }
        const auto f = static_cast<std::size_t>(place.field - input_.fields.data());
        const ply::FieldPlan& planned = plan_.fields[f];
        if (!planned.kept) {
            return codec::WalkEnd::complete;
        }
        const bool count = place.field->is_list && !place.in_list;
        const ply::ValueType to = count ? planned.count_type : planned.type;
        codec::Number value = number;
        if (mends_) {
            if (count && mends_->zero_negative_counts && value.integer < 0) {
                value.integer = 0;  // no items either way
            }
            if (mends_->face_field && f == *mends_->face_field && place.in_list &&
                (value.integer < 0 || value.integer >= mends_->vertices)) {
                outside_ = true;
            }
        }
        bool changed = value.type != to;
        if (!count && shifts_ && (*shifts_)[f] != 0 && ply::is_integer(value.type)) {
            value.integer += (*shifts_)[f];
            changed = true;  // checked against its type's range
        }
        if (!changed) {
            inner_.value(place, value);
            return codec::WalkEnd::complete;
        }
        codec::Number out;
        const codec::CastOutcome outcome = codec::cast_number(value, to, out);
        if (outcome == codec::CastOutcome::rounded) {
            ++rounded_;
        } else if (outcome != codec::CastOutcome::exact) {
            fault_ = CastFault{static_cast<std::size_t>(place.element - input_.elements.data()),
                               place.record,
                               f,
                               place.in_list,
                               place.item,
                               codec::cast_problem(value, to, outcome),
                               ply::value_size(number.type)};
            return codec::WalkEnd::stopped;
        }
        inner_.value(place, out);
        return codec::WalkEnd::complete;
    }

    void end_record(const codec::WalkPlace& place) {
        if (kept_ && outside_) {
            inner_.abandon_record();  // a face a repair leaves out
        } else if (kept_) {
            inner_.end_record(place);
        }
    }
    void abandon_record() {
        if (kept_) {
            inner_.abandon_record();
        }
    }

    // Values the new type holds only rounded.
    std::uint64_t rounded() const { return rounded_; }
    const std::optional<CastFault>& fault() const { return fault_; }

private:
    const ply::RecordLayout& input_;
    const ply::ReshapePlan& plan_;
    Sink& inner_;
    const std::vector<std::int64_t>* shifts_;
    const RecordMends* mends_;
    bool kept_ = true;
    bool outside_ = false;
    std::uint64_t rounded_ = 0;
    std::optional<CastFault> fault_;
};

// "element vertex, record 5, property x: 1e+300 is out of range for float",
// after the place of the value in the input ("line 12" or "byte 1,234").
std::string describe(const CastFault& fault, const ply::RecordLayout& input,
                     const std::string& place);

}  // namespace plyswap::stream
