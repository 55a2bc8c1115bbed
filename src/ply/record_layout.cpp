#include "ply/record_layout.h"

#include <algorithm>
#include <cmath>

namespace plyswap::ply {

namespace {

// Past this many records a short input is no longer filled with zeros: a
// count that large is outside what the fixed records were ever counted to.
constexpr double zero_fill_limit = 16777216.0;

const PropertyLayout vertex_values{false, 4, 0, false, 4};
const PropertyLayout vertex_bytes{false, 1, 0, false, 3};
const PropertyLayout face_indices{true, 4, 1, false, 1};

// Counts come checked to lie within 2^53; anything else counts no record
// rather than being cast out of range.
std::int64_t whole_records(double count) {
    constexpr double largest = 9007199254740992.0;
    return count >= 1 && count <= largest ? static_cast<std::int64_t>(std::floor(count)) : 0;
}

}  // namespace

void RecordLayout::set_name(ElementLayout& element, std::string_view name) {
    const std::string_view kept = name.substr(0, kept_element_name);
    element.name_at = static_cast<std::uint32_t>(names.size());
    element.name_size = static_cast<std::uint8_t>(kept.size());
    element.name_cut = kept.size() < name.size();
    names += kept;
}

void RecordLayout::set_name(FieldLayout& field, std::string_view name) {
    const std::string_view kept = name.substr(0, kept_field_name);
    field.name_at = static_cast<std::uint32_t>(names.size());
    field.name_size = static_cast<std::uint8_t>(kept.size());
    field.name_cut = kept.size() < name.size();
    names += kept;
}

std::uint64_t bytes_without_list_items(std::span<const PropertyLayout> properties) {
    std::uint64_t bytes = 0;
    for (const PropertyLayout& property : properties) {
        bytes +=
            property.is_list ? property.count_size : std::uint64_t{property.size} * property.repeat;
    }
    return bytes;
}

bool has_lists(std::span<const PropertyLayout> properties) {
    for (const PropertyLayout& property : properties) {
        if (property.is_list) {
            return true;
        }
    }
    return false;
}

RecordLayout fixed_layout_shape() {
    RecordLayout layout;
    layout.numbering = Numbering::fixed;
    layout.properties = {vertex_values, vertex_bytes, face_indices};
    layout.elements = {
        {.kind = ElementKind::vertex,
         .short_records = ShortRecords::zero_fill,
         .first_property = 0,
         .property_count = 2},
        {.kind = ElementKind::face,
         .short_records = ShortRecords::zero_fill,
         .first_property = 2,
         .property_count = 1},
    };
    layout.set_name(layout.elements[0], "vertex");
    layout.set_name(layout.elements[1], "face");
    return layout;
}

RecordLayout fixed_layout(double vertex_count, std::int64_t face_count) {
    RecordLayout layout = fixed_layout_shape();
    ElementLayout& vertices = layout.elements[0];
    vertices.records = whole_records(vertex_count);
    vertices.short_records = vertex_count > zero_fill_limit ? ShortRecords::end_element_at_record
                                                            : ShortRecords::zero_fill;
    ElementLayout& faces = layout.elements[1];
    faces.records = face_count > 0 ? face_count : 0;
    faces.short_records = static_cast<double>(face_count) > zero_fill_limit
                              ? ShortRecords::end_element_at_record
                              : ShortRecords::zero_fill;
    return layout;
}

}  // namespace plyswap::ply
