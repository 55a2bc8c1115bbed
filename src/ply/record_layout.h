// One description of how the body's records lie, which both the byte-by-byte
// path and the block path walk: the elements in the order their records
// follow one another, each a number of records made of properties. The
// fixed layout is one such description; a header that declares another
// gives its own.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ply/type_words.h"

namespace plyswap::ply {

// What an element is called, as far as rows and statement lines care.
enum class ElementKind : std::uint8_t { vertex, face, other };

// A run of `repeat` scalars of `size` bytes each, or one list: a count of
// `count_size` bytes, then that many items of `size` bytes. Every value of
// more than one byte is written with its bytes reversed.
struct PropertyLayout {
    bool is_list = false;
    std::uint8_t size = 0;        // 1, 2, 4 or 8
    std::uint8_t count_size = 0;  // lists: 1, 2 or 4
    bool count_signed = false;    // lists: a negative count means no items
    std::uint32_t repeat = 1;     // scalars: how many follow one another

    friend bool operator==(const PropertyLayout&, const PropertyLayout&) = default;
};

// What a record that the input does not hold whole comes to.
enum class ShortRecords : std::uint8_t {
    // Read as zero bytes, as far as the count goes.
    zero_fill,
    // Zero-filled, but a record that would begin past the input's end ends
    // the element: for counts too large to fill with zeros.
    end_element_at_record,
    // The pass stops before the first value the input does not hold whole.
    stop_before_value,
};

// One property as the header declares it, with its name and type words:
// what reading and writing values as text, and checking them, need beyond
// their sizes.
struct FieldLayout {
    // Where the name as declared lies in RecordLayout::names, cut to its
    // first bytes; `name_cut` when longer. Any byte, a zero byte too, is
    // part of the name.
    std::uint32_t name_at = 0;
    std::uint8_t name_size = 0;
    bool name_cut = false;
    bool is_list = false;
    TypeWordIndex type = 0;   // a scalar's type word, or a list's items'
    TypeWordIndex count = 0;  // a list's count type word
    // The types those words name.
    ValueType value_type = ValueType::int8;
    ValueType count_type = ValueType::uint8;
};

// What one element declares, in few bytes: a header may declare very many.
struct ElementLayout {
    ElementKind kind = ElementKind::other;
    // Where the element's name as declared lies in RecordLayout::names,
    // cut to its first bytes (for reports), as a field's name is.
    std::uint8_t name_size = 0;
    ShortRecords short_records = ShortRecords::stop_before_value;
    bool name_cut = false;  // the name as declared is longer than kept
    std::uint32_t name_at = 0;
    std::int64_t records = 0;          // 0 or more
    std::uint32_t first_property = 0;  // into RecordLayout::properties
    std::uint32_t property_count = 0;
    std::uint32_t first_field = 0;  // into RecordLayout::fields
    std::uint32_t field_count = 0;
};

// Which statement lines the walk reports: the fixed layout's own, or those
// of a layout the header declares.
enum class Numbering : std::uint8_t { fixed, declared };

struct RecordLayout {
    Numbering numbering = Numbering::declared;
    std::vector<ElementLayout> elements;
    std::vector<PropertyLayout> properties;
    // Every property declared, one by one; only a declared layout has them,
    // and only when there were few enough to keep (`fields_complete`).
    std::vector<FieldLayout> fields;
    bool fields_complete = false;
    std::uint64_t fields_left_out = 0;  // properties declared past those kept
    // The names of the elements and fields, one after another.
    std::string names;

    // The first bytes of the name an element or a field is declared with:
    // 23 of an element's, 31 of a field's.
    static constexpr std::size_t kept_element_name = 23;
    static constexpr std::size_t kept_field_name = 31;
    std::string_view name_of(const ElementLayout& element) const {
        return std::string_view(names).substr(element.name_at, element.name_size);
    }
    std::string_view name_of(const FieldLayout& field) const {
        return std::string_view(names).substr(field.name_at, field.name_size);
    }
    // Keeps the name's first bytes for the element or field (`name_cut`
    // set when there were more).
    void set_name(ElementLayout& element, std::string_view name);
    void set_name(FieldLayout& field, std::string_view name);

    std::span<const PropertyLayout> properties_of(const ElementLayout& element) const {
        return std::span<const PropertyLayout>(properties)
            .subspan(element.first_property, element.property_count);
    }
    std::span<const FieldLayout> fields_of(const ElementLayout& element) const {
        return std::span<const FieldLayout>(fields).subspan(element.first_field,
                                                            element.field_count);
    }
};

// Bytes of one record with every list empty.
std::uint64_t bytes_without_list_items(std::span<const PropertyLayout> properties);
// Whether a record's size is set by its properties alone (no list).
bool has_lists(std::span<const PropertyLayout> properties);

// The fixed records: vertices of four 4-byte values and three 1-byte values,
// then faces of a 1-byte count of 4-byte indices. A vertex count counts its
// whole records (8.7 gives 8); negative counts give none, and so do counts
// past 2^53, which the checks refuse before. Counts up to
// 2^24 zero-fill a short input; larger ones end at the input's end.
RecordLayout fixed_layout(double vertex_count, std::int64_t face_count);

// The vertex and face elements of the fixed layout, properties only: what a
// declared layout is compared with.
RecordLayout fixed_layout_shape();

}  // namespace plyswap::ply
