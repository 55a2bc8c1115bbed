/*
 * Picks from the names and types of a layout the fields whose values are looked at, then tallies
 * the bad values reported for them. The constructor settles the choice once; the counting methods
 * afterwards change only the tally of the element whose index they are given. An element with
 * nothing to look at keeps an empty list, which of() and any_in() read as "none".
 */
#include "conversion/inspections.h"

#include <cmath>

namespace plyswap::conversion {

namespace {

bool is_real(ValueType type) {
    return type == ValueType::float32 || type == ValueType::float64;
}

Inspection inspection_of(std::string_view element, const FieldLayout& field) {
    // A cut name could equal a known one only because its end is missing, so it is not compared.
    if (field.name_cut) {
        return Inspection::none;
    }
    const std::string_view name = field_name(field);
    if (element == "vertex" && !field.is_list && is_real(field.value_type) &&
        (name == "x" || name == "y" || name == "z")) {
        return Inspection::coordinate;
    }
    if (element == "face" && field.is_list && is_integer(field.value_type) &&
        (name == "vertex_indices" || name == "vertex_index")) {
        return Inspection::vertex_index;
    }
    if (element == "edge" && !field.is_list && is_integer(field.value_type) &&
        (name == "vertex1" || name == "vertex2")) {
        return Inspection::vertex_index;
    }
    return Inspection::none;
}

}  // namespace

bool is_finite(const Number& value) {
    // The type says which member holds the value: `single` for float32, `real` otherwise.
    return value.type == ValueType::float32 ? std::isfinite(value.single)
                                            : std::isfinite(value.real);
}

bool outside_vertices(const Number& index, std::int64_t vertices) {
    // With 8 vertices, 0 to 7 are inside, and -1 and 8 are outside.
    return index.integer < 0 || index.integer >= vertices;
}

Inspections::Inspections(const RecordLayout& layout)
    : by_element_(layout.elements.size()),
      non_finite_(layout.elements.size()),
      out_of_range_(layout.elements.size()),
      negative_counts_(layout.elements.size()) {
    for (const ElementLayout& element : layout.elements) {
        // The first element named "vertex" sets the count and a later one leaves it. This loop
        // runs ahead of the next because faces may be declared before the vertices they index.
        if (element_name(element) == "vertex" && vertices_ < 0) {
            vertices_ = element.records;
        }
    }
    for (std::size_t e = 0; e < layout.elements.size(); ++e) {
        const ElementLayout& element = layout.elements[e];
        const auto fields = layout.fields_of(element);
        std::vector<Inspection> looked_at;
        bool any = false;
        for (const FieldLayout& field : fields) {
            Inspection inspection = inspection_of(element_name(element), field);
            if (inspection == Inspection::vertex_index && vertices_ < 0) {
                inspection = Inspection::none;  // no vertices to index
            }
            any = any || inspection != Inspection::none;
            looked_at.push_back(inspection);
        }
        if (any) {
            by_element_[e] = std::move(looked_at);
        }
    }
}

void Inspections::coordinate(std::size_t element, std::int64_t record, std::uint64_t position,
                             const Number& value) {
    // A vertex counts once, however many of its coordinates are off.
    if (!is_finite(value) && non_finite_[element].last_record != record) {
        // Comparing with the last record alone relies on a record's coordinates arriving together:
        // with x and z of record 5 not finite, one is counted, at the position of x.
        non_finite_[element].note(record, position);
    }
}

void Inspections::vertex_index(std::size_t element, std::int64_t record, std::uint64_t position,
                               const Number& value) {
    // Each index counts by itself, unlike coordinates: a face with two indices outside adds two.
    if (outside_vertices(value, vertices_)) {
        out_of_range_[element].note(record, position);
    }
}

void Inspections::negative_count(std::size_t element, std::int64_t record, std::uint64_t position) {
    negative_counts_[element].note(record, position);
}

}  // namespace plyswap::conversion
