#include "ply/layout_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace plyswap::ply {

namespace {

// Past 2^53 a double no longer counts in steps of one.
constexpr double largest_count = 9007199254740992.0;
constexpr std::int64_t largest_integer_count = std::int64_t{1} << 53;
// Entries past which a vector of the layout stops growing step by step.
constexpr std::size_t large_vector = 4096;

// Room for one more entry. A vector grows as usual while it is small; once
// it is large, room for the most it may ever hold is set aside at once:
// pages not written take no memory, and nothing is copied as it grows
// further, so that a header of many parts never holds two copies of them.
template <typename T>
void make_room(std::vector<T>& entries, std::size_t most) {
    if (entries.size() == entries.capacity() && entries.size() >= large_vector) {
        entries.reserve(std::max(most, entries.size() + 1));
    }
}

// The same for the names, which the most parts' names bound.
void make_room(std::string& names, std::size_t more) {
    constexpr std::size_t most = LayoutReader::most_parts * RecordLayout::kept_element_name +
                                 LayoutReader::most_fields * RecordLayout::kept_field_name;
    if (names.size() + more > names.capacity() && names.size() >= large_vector * 8) {
        names.reserve(std::max(most, names.size() + more));
    }
}

}  // namespace

std::uint8_t scalar_type_size(std::string_view type) {
    const auto found = find_type_word(type);
    return found ? type_word(*found).size : 0;
}

std::uint8_t count_type_size(std::string_view type, bool& is_signed) {
    const auto found = find_type_word(type);
    if (!found || !type_word(*found).integer) {
        return 0;
    }
    is_signed = type_word(*found).is_signed;
    return type_word(*found).size;
}

void LayoutReader::take_line(HeaderLine& line, runtime::ErrorReporter& errors) {
    if (line.word_is(0, "element")) {
        take_element(line, errors);
    } else if (line.word_is(0, "property")) {
        has_properties_ = true;
        take_property(line);
    }
}

void LayoutReader::take_element(HeaderLine& line, runtime::ErrorReporter& errors) {
    ElementLayout element;
    element.kind = line.word_is(1, "vertex") ? ElementKind::vertex
                   : line.word_is(1, "face") ? ElementKind::face
                                             : ElementKind::other;
    element.first_property = static_cast<std::uint32_t>(layout_.properties.size());
    element.first_field = static_cast<std::uint32_t>(layout_.fields.size());
    if (line.word_count() < 3) {
        refusals_.element_line_not_supported = true;
    } else {
        const values::extended count = line.third_word_number(errors);
        bool too_large = false;
        if (element.kind == ElementKind::vertex) {
            // Read as the vertex count of the fixed records is.
            const double records = kept_vertex_count(count);
            too_large = !std::isfinite(records) || std::fabs(records) > largest_count;
            if (!too_large && records >= 1) {
                element.records = static_cast<std::int64_t>(std::floor(records));
            }
        } else {
            // Read as the face count is: rounded half to even into 64 bits,
            // where a count out of range arrives as the lowest value.
            const std::int64_t records = values::round_to_integer(count);
            too_large = records > largest_integer_count || records < -largest_integer_count;
            if (!too_large && records > 0) {
                element.records = records;
            }
        }
        if (too_large) {
            (element.kind == ElementKind::vertex ? refusals_.vertex_count_too_large
             : element.kind == ElementKind::face ? refusals_.face_count_too_large
                                                 : refusals_.element_count_too_large) = true;
        }
    }
    if (layout_.elements.size() + layout_.properties.size() >= most_parts) {
        too_many_parts_ = true;
        refusals_.property_not_supported = true;
        return;
    }
    make_room(layout_.names, RecordLayout::kept_element_name);
    layout_.set_name(element, line.word(1));
    element.name_cut = element.name_cut || line.word_cut(1);
    make_room(layout_.elements, most_parts);
    layout_.elements.push_back(element);
}

void LayoutReader::take_property(const HeaderLine& line) {
    const bool in_element = !layout_.elements.empty();
    PropertyLayout property;
    bool fits = false;
    if (line.word_is(1, "list")) {
        property.is_list = true;
        property.count_size = count_type_size(line.word(2), property.count_signed);
        property.size = scalar_type_size(line.word(3));
        fits = line.word_count() >= 5 && property.count_size != 0 && property.size != 0;
    } else {
        property.size = scalar_type_size(line.word(1));
        fits = line.word_count() >= 3 && property.size != 0;
    }
    if (!fits || !in_element) {
        refusals_.property_not_supported = true;
        malformed_in_element_ = malformed_in_element_ || (in_element && !fits);
        return;
    }
    add_property(property);
    add_field(line, property.is_list);
}

void LayoutReader::add_field(const HeaderLine& line, bool is_list) {
    if (layout_.fields.size() >= most_fields) {
        layout_.fields_complete = false;
        ++layout_.fields_left_out;
        return;
    }
    FieldLayout field;
    field.is_list = is_list;
    const std::size_t name_word = is_list ? 4 : 2;
    make_room(layout_.names, RecordLayout::kept_field_name);
    layout_.set_name(field, line.word(name_word));
    field.name_cut = field.name_cut || line.word_cut(name_word);
    field.type = *find_type_word(line.word(is_list ? 3 : 1));
    field.value_type = type_word(field.type).type;
    if (is_list) {
        field.count = *find_type_word(line.word(2));
        field.count_type = type_word(field.count).type;
    }
    make_room(layout_.fields, most_fields);
    layout_.fields.push_back(field);
    ++layout_.elements.back().field_count;
}

void LayoutReader::add_property(const PropertyLayout& property) {
    ElementLayout& element = layout_.elements.back();
    // Scalars of one size in a row are one run.
    if (!property.is_list && element.property_count > 0) {
        PropertyLayout& last = layout_.properties.back();
        if (!last.is_list && last.size == property.size) {
            ++last.repeat;
            return;
        }
    }
    if (layout_.elements.size() + layout_.properties.size() >= most_parts) {
        too_many_parts_ = true;
        refusals_.property_not_supported = true;
        return;
    }
    make_room(layout_.properties, most_parts);
    layout_.properties.push_back(property);
    ++element.property_count;
}

bool LayoutReader::matches_fixed() const {
    if (malformed_in_element_ || too_many_parts_) {
        return false;
    }
    const RecordLayout fixed = fixed_layout_shape();
    // Vertices then faces, or vertices alone, or nothing at all.
    if (layout_.elements.size() > fixed.elements.size()) {
        return false;
    }
    for (std::size_t i = 0; i < layout_.elements.size(); ++i) {
        const ElementLayout& declared = layout_.elements[i];
        const ElementLayout& expected = fixed.elements[i];
        if (declared.kind != expected.kind) {
            return false;
        }
        const auto declared_properties = layout_.properties_of(declared);
        const auto expected_properties = fixed.properties_of(expected);
        if (!std::equal(declared_properties.begin(), declared_properties.end(),
                        expected_properties.begin(), expected_properties.end(),
                        [](const PropertyLayout& a, const PropertyLayout& b) {
                            // The fixed records read a count of any 1-byte type alike.
                            return a.is_list == b.is_list && a.size == b.size &&
                                   a.count_size == b.count_size && a.repeat == b.repeat;
                        })) {
            return false;
        }
    }
    return true;
}

}  // namespace plyswap::ply
