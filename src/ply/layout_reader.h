// Reads the element and property lines of a header, from line 3 on, into
// the record layout they declare, and notes what keeps it from being
// converted. Only what the records need is kept: memory stays bounded
// however long the header is.
#pragma once

#include <cstdint>
#include <utility>

#include "ply/header_line.h"
#include "ply/record_layout.h"
#include "runtime/error_reporter.h"

namespace plyswap::ply {

// Why a declared layout cannot be converted; any number of them at once.
struct LayoutRefusals {
    bool vertex_count_too_large = false;
    bool face_count_too_large = false;
    bool element_count_too_large = false;
    bool element_line_not_supported = false;
    bool property_not_supported = false;

    bool any() const {
        return vertex_count_too_large || face_count_too_large || element_count_too_large ||
               element_line_not_supported || property_not_supported;
    }
};

class LayoutReader {
public:
    // Elements and property runs a declared layout may hold; a header that
    // declares more is refused rather than held in memory.
    static constexpr std::size_t most_parts = std::size_t{1} << 18;
    // Properties kept one by one, with their names and types; past this
    // many the layout's fields are incomplete (the sizes still hold).
    static constexpr std::size_t most_fields = std::size_t{1} << 18;

    LayoutReader() { layout_.fields_complete = true; }

    // Takes one complete header line (line 3 or later). A count that reads
    // as a prefix form with too many digits records error 6.
    void take_line(HeaderLine& line, runtime::ErrorReporter& errors);

    // Whether some line from line 3 on is a property line.
    bool has_properties() const { return has_properties_; }
    const LayoutRefusals& refusals() const { return refusals_; }
    // The layout as declared: elements in their order, those without
    // properties included.
    const RecordLayout& layout() const { return layout_; }
    // The layout moved out, for a plan to hold it instead of a copy: the
    // reader keeps its refusals and flags, and an empty layout.
    RecordLayout release_layout() {
        RecordLayout released = std::move(layout_);
        layout_ = RecordLayout{};
        layout_.fields_complete = true;
        return released;
    }
    // Whether the declared elements and properties are those of the fixed
    // records (vertices, then faces, either of them missing; a property line
    // before any element is not counted).
    bool matches_fixed() const;

private:
    void take_element(HeaderLine& line, runtime::ErrorReporter& errors);
    void take_property(const HeaderLine& line);
    void add_property(const PropertyLayout& property);
    void add_field(const HeaderLine& line, bool is_list);

    RecordLayout layout_;
    LayoutRefusals refusals_;
    bool has_properties_ = false;
    // A property line inside an element that the records cannot follow.
    bool malformed_in_element_ = false;
    bool too_many_parts_ = false;
};

// The size of a scalar type's values in bytes, or 0 when the word names no
// type; for a list's count, only the integer types of 1, 2 and 4 bytes.
std::uint8_t scalar_type_size(std::string_view type);
std::uint8_t count_type_size(std::string_view type, bool& is_signed);

}  // namespace plyswap::ply
