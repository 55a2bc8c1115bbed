// The declared path worked out from the header's element and property lines
// alone: the layout they declare, what keeps it from being converted, whether
// it is that of the fixed records, and the records a conversion as declared
// writes: every value of more than one byte reversed, list counts read in the
// input's byte order, and a stop before the first value the input does not
// hold whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/header_model.h"

namespace plyswap::fuzz {

struct DeclaredProperty {
    bool is_list = false;
    unsigned size = 0;        // a scalar's bytes, or a list item's
    unsigned count_size = 0;  // lists: the count's bytes
    bool count_signed = false;
};

enum class ElementName { vertex, face, other };

struct DeclaredElement {
    ElementName name = ElementName::other;
    std::int64_t records = 0;  // whole records, none for a negative count
    std::vector<DeclaredProperty> properties;
};

struct DeclaredLayout {
    std::vector<DeclaredElement> elements;
    bool has_property_line = false;
    // A property line inside an element that names no type it can read.
    bool malformed_in_element = false;

    bool vertex_count_too_large = false;
    bool face_count_too_large = false;
    bool element_count_too_large = false;
    bool element_line_not_supported = false;
    bool property_not_supported = false;

    // Element counts in a prefix form with too many digits (each shows the
    // error dialog and reads as 0).
    std::size_t overlong_counts = 0;
};

// `lines`: the texts of header lines 3 on, blanks around them taken off.
DeclaredLayout read_declared_layout(const std::vector<std::string>& lines);

// The refusal rows in the order they are reported, without the closing
// "CAN NOT PROCESS FILE"; empty when the layout can be converted.
std::vector<std::string_view> declared_refusal_rows(const DeclaredLayout& layout);

// Whether the elements and properties are those of the fixed records.
bool follows_fixed_records(const DeclaredLayout& layout);

struct DeclaredRecords {
    Bytes records;             // the bytes written, in order
    std::size_t read_end = 0;  // input bytes taken, the header's included
    bool input_ended = false;  // the pass stopped before a value
    bool negative_count = false;
    std::uint64_t last_count = 0;  // the last list count read (0 for a negative one)
};

DeclaredRecords model_declared_records(std::span<const std::uint8_t> input, std::size_t from,
                                       const DeclaredLayout& layout, bool big_endian);

}  // namespace plyswap::fuzz
