#include "check/figures.h"

#include <algorithm>
#include <cmath>

namespace plyswap::check {

namespace {

// The earlier of two first records, -1 being none.
std::int64_t earlier(std::int64_t a, std::int64_t b) {
    if (a < 0) {
        return b;
    }
    return b < 0 ? a : std::min(a, b);
}

void note_real(ValueFigures& figures, double value, std::int64_t record) {
    if (std::isnan(value)) {
        figures.note_nan(record);
    } else if (std::isinf(value)) {
        figures.note_infinite(record);
    } else {
        figures.note_finite(value);
    }
}

}  // namespace

void ValueFigures::note_nan(std::int64_t record) {
    ++values;
    if (nan++ == 0 || record < first_nan) {
        first_nan = record;
    }
}

void ValueFigures::note_infinite(std::int64_t record) {
    ++values;
    if (infinite++ == 0 || record < first_infinite) {
        first_infinite = record;
    }
}

void ValueFigures::take(const ValueFigures& other) {
    values += other.values;
    smallest = std::min(smallest, other.smallest);
    largest = std::max(largest, other.largest);
    sum += other.sum;
    nan += other.nan;
    infinite += other.infinite;
    first_nan = earlier(first_nan, other.first_nan);
    first_infinite = earlier(first_infinite, other.first_infinite);
}

void CountFigures::note(std::int64_t count, std::uint64_t how_many) {
    lists += how_many;
    smallest = std::min(smallest, count);
    largest = std::max(largest, count);
    (count == 3 ? triangles : count == 4 ? quads : others) += how_many;
}

void CountFigures::take(const CountFigures& other) {
    lists += other.lists;
    smallest = std::min(smallest, other.smallest);
    largest = std::max(largest, other.largest);
    triangles += other.triangles;
    quads += other.quads;
    others += other.others;
}

void ElementFigures::note(std::int64_t count, std::uint64_t bytes_each) {
    if (count <= 0) {
        return;
    }
    records += count;
    smallest_bytes = std::min(smallest_bytes, bytes_each);
    largest_bytes = std::max(largest_bytes, bytes_each);
}

void ElementFigures::take(const ElementFigures& other) {
    records += other.records;
    smallest_bytes = std::min(smallest_bytes, other.smallest_bytes);
    largest_bytes = std::max(largest_bytes, other.largest_bytes);
}

bool has_every_field(const ply::RecordLayout& layout, const ply::ElementLayout& element) {
    if (element.field_count == 0) {
        return false;
    }
    // Past the fields kept, the last element kept may have lost some.
    return layout.fields_complete ||
           std::size_t{element.first_field} + element.field_count < layout.fields.size();
}

Figures::Figures(const ply::RecordLayout& layout)
    : elements_(layout.elements.size()), fields_(layout.fields.size()) {
    for (std::size_t f = 0; f < layout.fields.size(); ++f) {
        if (layout.fields[f].is_list) {
            list_fields_.push_back(static_cast<std::uint32_t>(f));
        }
    }
    lists_.resize(list_fields_.size());
    // Records of no property hold nothing: they are all there.
    for (std::size_t e = 0; e < layout.elements.size(); ++e) {
        if (layout.elements[e].property_count == 0) {
            elements_[e].note(layout.elements[e].records, 0);
        }
    }
}

void Figures::value(std::size_t field, std::int64_t record, const codec::Number& number) {
    ValueFigures& figures = fields_[field];
    switch (number.type) {
        case ply::ValueType::float32:
            note_real(figures, number.single, record);
            break;
        case ply::ValueType::float64:
            note_real(figures, number.real, record);
            break;
        default:
            figures.note_finite(static_cast<double>(number.integer));
            break;
    }
}

CountFigures& Figures::counts_of(std::size_t field) {
    const auto at = std::lower_bound(list_fields_.begin(), list_fields_.end(), field);
    return lists_[static_cast<std::size_t>(at - list_fields_.begin())];
}

void Figures::list_count(std::size_t field, std::int64_t count, std::uint64_t lists) {
    counts_of(field).note(count, lists);
}

void Figures::records(std::size_t element, std::int64_t count, std::uint64_t bytes_each) {
    elements_[element].note(count, bytes_each);
}

void Figures::take(std::size_t field, const ValueFigures& figures) {
    fields_[field].take(figures);
}

void Figures::take(std::size_t element, const ElementFigures& figures) {
    elements_[element].take(figures);
}

const CountFigures* Figures::counts(std::size_t field) const {
    const auto at = std::lower_bound(list_fields_.begin(), list_fields_.end(), field);
    if (at == list_fields_.end() || *at != field) {
        return nullptr;
    }
    return &lists_[static_cast<std::size_t>(at - list_fields_.begin())];
}

}  // namespace plyswap::check
